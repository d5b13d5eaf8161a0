#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "textool/qztextool_recipeimage.h"

#include <string>

// A texture recipe file (root record "qztextool_recipe"): the images that one run of the texture tool writes
// into a folder. One thread.
class qztextool_recipe
{
public:
    QZ_DECLARE_TYPE(qztextool_recipe, void, "qztextool_recipe");

    // Reads the recipe; false, with the reason, when the file cannot be read or holds no image.
    bool Load(const std::string& path, std::string& error);
    // Writes every image as folder/name.bmp, and folder/name.ttx when it names a type. Stops at the first
    // failure, naming the image; files written before it stay.
    bool Generate(const std::string& folder, std::string& error) const;

    // The folder that text shapes name their fonts below: the project's data folder. None at first, which refuses
    // text.
    void SetDataFolder(const std::string& folder) { m_DataFolder = folder; }

    qzlist<qztextool_recipeimage> images; // "images"

private:
    std::string m_DataFolder;
};
