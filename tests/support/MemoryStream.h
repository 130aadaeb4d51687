#pragma once
// Memory streams holding fixture bytes.

#include "rtl/Streams.h"

#include <memory>
#include <string>

// A new stream holding the bytes, at position 0.
std::shared_ptr<TMemoryStream> MemoryStreamOf(const std::string& bytes);
// The bytes a memory stream holds.
std::string BytesOf(TMemoryStream& stream);
