/*
 * Reads a list of image descriptions and turns each into a bitmap and, when it names a type, a
 * texture. Load fills the public list through the type registry and Generate walks it in order, so
 * Load comes first unless the caller fills the list itself. Name, type and fit are checked before
 * an image is rendered, so a bad one writes nothing for that image.
 */
#include "textool/qztextool_recipe.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "file/qzimage.h"
#include "textool/qztextool_converter.h"

namespace
{
std::string ToStd(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}
} // namespace

bool qztextool_recipe::Load(const std::string& path, std::string& error)
{
    // Entries of an earlier Load go first, so the count tested below speaks of this file alone.
    images.Clear();
    qz2file loader;
    if (!loader.LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                         qztyped_pointer{&qztype::Get<qztextool_recipe>(), this}))
    {
        error = "recipe '" + path + "' could not be read";
        return false;
    }
    if (images.count == 0)
    {
        error = "recipe '" + path + "' holds no image";
        return false;
    }
    return true;
}

bool qztextool_recipe::Generate(const std::string& folder, std::string& error) const
{
    for (uint64_t i = 0; i < images.count; ++i)
    {
        const qztextool_recipeimage& image = images[i];
        const std::string name = ToStd(image.name);
        // Checked before the name is joined into the output paths. The message gives the index as
        // well, since the name may be empty.
        if (!image.HasSafeName())
        {
            error = "image " + std::to_string(i) + ": name '" + name + "' is not letters, digits, '_' and '-'";
            return false;
        }
        // A new converter for each image, so one without a type cannot inherit its predecessor's.
        qztextool_converter converter;
        if (image.type.GetLength() != 0 && !converter.SetType(ToStd(image.type)))
        {
            error = "image '" + name + "': unknown type '" + ToStd(image.type) + "'";
            return false;
        }
        // Checked even when no type is named; an empty fit is refused too.
        if (!converter.SetFit(ToStd(image.fit)))
        {
            error = "image '" + name + "': unknown fit '" + ToStd(image.fit) + "'";
            return false;
        }
        converter.SetMipmaps(image.mipmaps != 0);
        qzimage picture;
        std::string reason;
        if (!image.Render(picture, m_DataFolder, reason))
        {
            error = "image '" + name + "': " + reason;
            return false;
        }
        const std::string bmp = folder + "/" + name + ".bmp";
        if (qzimage::SaveBmp(picture, qzstring::ConstructFromChars(bmp.size(), bmp.c_str())) != 1)
        {
            error = "'" + bmp + "' could not be written";
            return false;
        }
        // Through the file just written, so a recipe's texture is exactly what converting its bitmap gives.
        if (image.type.GetLength() != 0 && !converter.Convert(bmp, folder + "/" + name + ".ttx", error))
        {
            return false;
        }
    }
    return true;
}

void qztextool_recipe::DeclareMembers(qztype& descriptor)
{
    // Recipe files use this text as the member's name, so changing it breaks existing recipes.
    descriptor.AddMember(qzmember_Declare("images", &qztextool_recipe::images));
}

QZ_REGISTER_TYPE(qztextool_recipe);
