#pragma once

// The gallery's pages by "Section/Title", for tests that open them one by one.

#include "GalleryPageList.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// The names of the pages whose section `wanted` accepts.
inline std::vector<std::string> galleryPages(const std::function<bool(const char *section)> &wanted)
{
    std::vector<std::string> names;
    for (const gallery::PageEntry &entry : gallery::pageEntries())
        if (wanted(entry.section))
            names.push_back(std::string(entry.section) + "/" + entry.title);
    return names;
}

inline const gallery::PageEntry *galleryPage(const std::string &name)
{
    for (const gallery::PageEntry &entry : gallery::pageEntries())
        if (std::string(entry.section) + "/" + entry.title == name)
            return &entry;
    return nullptr;
}

// A test's name for a page: "Section_Title".
inline std::string testNameOf(std::string page)
{
    std::replace(page.begin(), page.end(), '/', '_');
    return page;
}

} // namespace velmora::test
