/*
 * Declares a tree of exception classes rooted in Exception, which keeps its text in
 * std::runtime_error. A handler for a base such as EStreamError also catches the open, create,
 * read and write errors below it, so handlers of derived classes must come first.
 */
#pragma once
// The class library's exception classes.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The semicolon is left to the place of use, and the macro is undefined at the end so that
// including files don't see it.
#define GARVEL_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                          \
  public:                                                             \
    explicit Name(const std::string& message) : Base(message) {}      \
  }

GARVEL_EXCEPTION(EConvertError, Exception);
GARVEL_EXCEPTION(EListError, Exception);
GARVEL_EXCEPTION(EStringListError, Exception);
GARVEL_EXCEPTION(EStreamError, Exception);
// A file that cannot be opened, with the system's error number.
class EFOpenError : public EStreamError {
public:
  EFOpenError(const std::string& message, int errorCode) : EStreamError(message), ErrorCode(errorCode) {}
  int ErrorCode;
};
GARVEL_EXCEPTION(EFCreateError, EStreamError);
GARVEL_EXCEPTION(EReadError, EStreamError);
GARVEL_EXCEPTION(EWriteError, EStreamError);
GARVEL_EXCEPTION(EOutOfMemory, Exception);

#undef GARVEL_EXCEPTION
