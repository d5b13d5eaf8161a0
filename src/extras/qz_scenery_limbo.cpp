#include "extras/qz_scenery_limbo.h"

qzstring qz_scenery_limbo::MakeGeometryPath(const qzstring& folder, const qzstring& geometryName)
{
    qzstring path("objects/");
    path.Append(folder);
    path.AppendChars(1, "/");
    path.Append(geometryName);
    path.AppendChars(4, ".qzb");
    return path;
}

void qz_scenery_limbo::Reset()
{
    // TODO: the bar, the two gates under it and the racers' states come with the limbo geometry; until then a course
    // has no state beyond its scores.
    ClearScores();
}
