#include "Velmora/Preferences/SqliteMemory.h"

#include <sqlite3.h>

#include <mutex>

namespace velmora {

void configureSqliteMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Fails harmlessly (SQLITE_MISUSE) when something in the process has
        // already initialised SQLite; connections then keep SQLite's default.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    });
}

} // namespace velmora
