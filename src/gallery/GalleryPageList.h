#pragma once

// The gallery's pages, gathered at configure time from every folder's
// gallery/<Name>Page.qml (see cmake/VelmoraQml.cmake).

#include <vector>

namespace velmora::gallery {

struct PageEntry {
    const char *section; // the folder, e.g. "Theme"
    const char *title;   // the file name without "Page"
    const char *url;     // qrc URL of the page
};

const std::vector<PageEntry> &pageEntries();

} // namespace velmora::gallery
