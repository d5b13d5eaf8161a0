#pragma once
#include <string>

class qzxglscene;

// Writes the scene as a mesh file, in the property text form or, with binary, the binary form, through a temporary
// file renamed into place, so a failed write leaves no partial file. False with the reason.
bool qzmeshtool_WriteScene(qzxglscene& scene, const std::string& path, bool binary, std::string& error);
