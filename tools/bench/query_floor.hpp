// The floor a read route is measured against: stepping through the rows of a
// query and reading every column, texts and integers alike.
#pragma once

#include <cstddef>

#include "db/sqlite.hpp"

namespace loomaris::benchtools {

// A figure made of every cell, so that nothing read is optimised away.
inline size_t read_every_cell(db::Statement& st) {
  size_t cells = 0;
  while (st.step()) {
    for (int c = 0; c < st.column_count(); ++c) {
      switch (st.column_type(c)) {
        case db::ColumnType::Text:
          cells += st.get_text(c).size();
          break;
        case db::ColumnType::Integer:
          cells += static_cast<size_t>(st.get_int64(c));
          break;
        default:
          break;
      }
    }
  }
  return cells;
}

}  // namespace loomaris::benchtools
