#pragma once
// A list of untyped pointers; it owns nothing.

#include <vector>

class TList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError "List index out of bounds (%d)" outside the list.
  void* Items(int index) const;
  void SetItem(int index, void* item);
  int Add(void* item);
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Sorts with a comparator that returns <0, 0 or >0.
  void Sort(int (*compare)(void*, void*));

private:
  void CheckIndex(int index) const;

  std::vector<void*> items_;
};
