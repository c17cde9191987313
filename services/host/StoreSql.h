#pragma once
// The SQL that the SQLite and the PostgreSQL store write alike. What differs between them is
// the dialect (parameter marks, integer types, casts), which each keeps in its own file.

#include <string>

namespace arena::services::sql {

// How a board ranks: score first, then the user id read as a number (rooms in room-number
// order), then ids that are no number, by text.
inline const std::string kRankOrder = "score DESC, (user_num IS NULL), user_num, user_guid";

// The schema after the entries table, the same text in both dialects.
inline const std::string kSharedSchema = R"(
CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (board, )" +
                                         kRankOrder + R"();
CREATE TABLE IF NOT EXISTS records (id TEXT PRIMARY KEY, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS config (one INTEGER PRIMARY KEY CHECK (one = 1), body TEXT NOT NULL);
)";

// What an upload changes when the user already has an entry on that board.
inline const std::string kEntryConflict = R"(
ON CONFLICT (board, user_guid) DO UPDATE SET
  username = excluded.username, score = excluded.score, date = excluded.date,
  extra = excluded.extra)";

}  // namespace arena::services::sql
