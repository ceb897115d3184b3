// The program's relocation tables let go after the loader has used them: their
// pages leave the process's resident memory and the program runs on.

#include "Foundation/StartupMemory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cmath>

using namespace velmora;

namespace {

// Resident KB of this program's first mapping of its own file: its headers,
// symbols and relocation tables.
long residentTablesKb()
{
    const QByteArray self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toLocal8Bit();
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    bool inFirst = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.endsWith(" " + self) || line.endsWith("\t" + self)) {
            if (inFirst)
                break; // the next mapping of the file
            inFirst = line.split(' ').value(2) == "00000000";
            continue;
        }
        if (inFirst && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    }
    return -1;
}

TEST(StartupMemory, TheRelocationTablesLeaveResidentMemoryAndTheProgramRunsOn)
{
    const long before = residentTablesKb();
    ASSERT_GT(before, 0);
    const std::size_t released = startupmemory::releaseRelocationTables();
    EXPECT_GT(released, 0u) << "this program has relocation tables of more than a page";
    EXPECT_EQ(released % 4096, 0u);
    EXPECT_LE(residentTablesKb(), before - long(released / 1024));

    // The loader still binds what the program calls for the first time and
    // loads libraries (each reads its own tables, and the program's symbols).
    QLibrary library(QStringLiteral("libm.so.6"));
    auto *cosine = reinterpret_cast<double (*)(double)>(library.resolve("cos"));
    ASSERT_NE(cosine, nullptr) << qPrintable(library.errorString());
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(startupmemory::releaseRelocationTables(), released) << "the same pages again";
}

} // namespace
