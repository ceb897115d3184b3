#pragma once

namespace velmora {

// Process-wide SQLite memory settings, applied before the first connection
// opens (SQLite takes them only before it initialises). Each connection then
// takes page-cache memory one page at a time as it reads, instead of a block of
// 20 pages up front: the settings files are a few pages each, and four
// connections stay open for the life of the application.
void configureSqliteMemory();

} // namespace velmora
