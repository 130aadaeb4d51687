/*
 * Fills a pointer list with the addresses of two locals, then checks indexing just outside its
 * ends, sorting and clearing.
 */
#include "rtl/Exceptions.h"
#include "rtl/PointerList.h"

#include <gtest/gtest.h>

namespace {

TEST(PointerList, AddItemsAndIndexError) {
  int a = 1, b = 2;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Items(1), &b);
  for (int bad : {-1, 2}) {
    try {
      list.Items(bad);
      FAIL();
    } catch (const EListError& error) {
      EXPECT_EQ(error.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  // Subtracting x from y sorts in descending order, so the 2 in b moves ahead of the 1 in a.
  list.Sort([](void* x, void* y) { return *static_cast<int*>(y) - *static_cast<int*>(x); });
  EXPECT_EQ(list.Items(0), &b);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
