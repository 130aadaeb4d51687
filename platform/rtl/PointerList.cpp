/*
 * Keeps untyped pointers in a vector and checks every index before using it. Deleting or
 * overwriting an item leaves the object it points to alone, so the caller must free that.
 */
#include "rtl/PointerList.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <string>

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void* TList::Items(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void TList::SetItem(int index, void* item) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)] = item;
}

int TList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TList::Sort(int (*compare)(void*, void*)) {
  // Being stable, the sort keeps items that compare as 0 in their former order.
  std::stable_sort(items_.begin(), items_.end(),
                   [compare](void* a, void* b) { return compare(a, b) < 0; });
}
