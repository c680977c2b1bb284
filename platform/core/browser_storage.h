// Keeping written files across page loads when the program runs in a
// browser. There the file system lives in the page's memory; the page
// mounts a folder backed by the browser's own storage and copies it out
// when asked here. On the desktop files are on disk already and this does
// nothing.
#pragma once

namespace prowl {

// Asks the page to copy its stored folder out to the browser's storage now
// (soon, when a copy is under way). Cheap and safe to call after every commit.
void keepWrittenFiles();

}  // namespace prowl
