// SPDX-License-Identifier: GPL-2.0-or-later
// A FileList built in memory from rows, the way the browser allocates it,
// and freed at the end of the test. It becomes the program's FileList.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "platform/rtl.h"

// Turns plain rows into a linked list of entries and installs it in the program's globals, so that
// browser code can run on a known list. The row helpers fill in a Row, and TestList copies one
// entry per row in order, then resets cursor, top and tag count. Its destructor clears FileList,
// so two lists must not be alive together.
struct Row {
  std::string name;
  uint8_t attr = 0;
  int32_t size = 0;
  uint32_t tags[3] = {0, 0, 0};
};

inline Row File(const std::string& name, int32_t size = 0, uint8_t attr = 0) {
  return Row{name, attr, size, {0, 0, 0}};
}
inline Row Dir(const std::string& name) {
  return Row{name, 16, 0, {0, 0, 0}};
}
inline Row Drive(char letter) {
  return Row{std::string("[") + letter + ":\\]", 16, 0, {0, 0, 0}};
}

class TestList {
 public:
  explicit TestList(const std::vector<Row>& rows) {
    // The head exists before a row is read, so an empty vector still gives a list of one entry, as
    // NewEntry left it.
    head_ = NewEntry();
    FileEntry* p = head_;
    for (size_t i = 0; i < rows.size(); i++) {
      if (i > 0) {
        p->Next = NewEntry();
        p = p->Next;
      }
      p->Name = rows[i].name;
      p->Attr = rows[i].attr;
      p->Size = rows[i].size;
      for (int s = 0; s < 3; s++) p->Tag[s] = rows[i].tags[s];
    }
    // Indexing comes after the loop because it needs the finished chain.
    IndexFileList(head_);
    FileList = head_;
    TopIndex = 0;
    CursorIndex = 0;
    TagCount = 0;
  }
  ~TestList() {
    // The head goes last, since the entries behind it are reached through it.
    FreeEntriesAfter(head_);
    DisposeFileEntry(head_);
    FileList = nullptr;
  }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

  FileEntry* head() const { return head_; }
  FileEntry& at(uint32_t index) const { return *EntryAt(head_, index); }
  std::vector<uint32_t> tags(uint32_t index) const {
    const FileEntry& e = at(index);
    return {e.Tag[0], e.Tag[1], e.Tag[2]};
  }

 private:
  FileEntry* head_;
};

// n plain files named F0, F1, ...
inline std::vector<Row> Files(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; i++) rows.push_back(File("F" + std::to_string(i)));
  return rows;
}
