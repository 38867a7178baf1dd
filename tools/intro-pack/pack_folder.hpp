#pragma once
// An intro pack's folder of plain files, made into a Content (by pack_maker.hpp) and written
// back from one.
//   pack.txt      the title and the author ("title: ...", "author: ..."; '#' begins a comment)
//   scroll.txt    the scroller's text (scroll_source.hpp)
//   messages.txt  the panel's messages (message_source.hpp)
//   logo.png      the logo (logo_source.hpp)
//   font.txt      optional: a font of the pack's own, in the asset packer's glyph format
// Other files in the folder are left alone.

#include <string>
#include <vector>

#include "files.hpp"
#include "pack_maker.hpp"
#include "resources/content.hpp"

namespace intropack {

// The folder's files read and given to a PackMaker, in its order. PackError names the file and
// the place of the first fault; checkContent's refusal, which the folder's own checks should
// leave nothing for, is named as such.
MadeContent makeContent(const std::string& folder);

// The folder's files for a content the reader accepted; making a content from them gives it
// back, byte for byte when its lines are stored as a pack maker stores them.
std::vector<packer::FolderFile> folderFiles(const resources::Content& content,
                                            std::vector<std::string>& notes);

}  // namespace intropack
