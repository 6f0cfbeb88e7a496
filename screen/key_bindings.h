// Key tables: the dialogs say what each key does as a list of bindings, the
// way the editor does, and look the key up in it.
#pragma once

#include <iterator>
#include <string>

namespace klvd {

// A key in ReadKey's form (a character code, or the negated scan code of an
// extended key) and what it does.
template <typename Action>
struct BoundKey {
  int key;
  Action action;
};

// ReadKey's form of a key given in the string form of InKey and WaitKey.
inline int KeyCode(const std::string& key) {
  if (key.size() == 2) return -static_cast<unsigned char>(key[1]);
  return key.empty() ? 0 : static_cast<unsigned char>(key[0]);
}

// The binding of `key` in `table` (any list of bindings with a `key`
// member), or nullptr when the key has none.
template <typename Table>
auto FindBoundKey(const Table& table, int key) -> decltype(std::data(table)) {
  for (const auto& binding : table)
    if (binding.key == key) return &binding;
  return nullptr;
}

}  // namespace klvd
