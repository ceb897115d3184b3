#include "Foundation/StartupMemory.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace velmora::startupmemory {

namespace {

struct Table {
    std::uintptr_t start = 0;
    std::size_t size = 0;
};

// The loader adjusts some addresses in the program's dynamic section to where
// it was loaded and not others, depending on the C library: an address below
// the load address is one it left as linked.
std::uintptr_t loaded(ElfW(Addr) address, ElfW(Addr) base)
{
    return address >= base ? address : address + base;
}

int findTables(dl_phdr_info *info, std::size_t, void *data)
{
    // The program itself comes first and has no name.
    auto *tables = static_cast<Table *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
            continue;
        const auto *entry = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            switch (entry->d_tag) {
            case DT_RELA:
                tables[0].start = loaded(entry->d_un.d_ptr, info->dlpi_addr);
                break;
            case DT_RELASZ:
                tables[0].size = entry->d_un.d_val;
                break;
            case DT_RELR:
                tables[1].start = loaded(entry->d_un.d_ptr, info->dlpi_addr);
                break;
            case DT_RELRSZ:
                tables[1].size = entry->d_un.d_val;
                break;
            default:
                break;
            }
        }
    }
    return 1; // the program only
}

} // namespace

std::size_t releaseRelocationTables()
{
    Table tables[2];
    dl_iterate_phdr(findTables, tables);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::size_t released = 0;
    for (const Table &table : tables) {
        if (table.start == 0 || table.size == 0)
            continue;
        // Whole pages only: the ones at the ends hold other tables too.
        const std::uintptr_t from = (table.start + page - 1) & ~(page - 1);
        const std::uintptr_t to = (table.start + table.size) & ~(page - 1);
        if (to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) == 0)
            released += to - from;
    }
    return released;
}

} // namespace velmora::startupmemory
