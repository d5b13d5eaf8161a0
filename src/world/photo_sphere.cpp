/*
 * Registers the members of a photo sphere that belong in files, each under its own name. The scene
 * index, the marker and its tint are left out, as they are set while the program runs.
 */
#include "world/photo_sphere.h"

#include "core/types/qzmember_declare.h"

void photo_sphere::DeclareMembers(qztype& type)
{
    using R = photo_sphere;
    type.AddMember(qzmember_Declare("texture_name", &R::texture_name));
    type.AddMember(qzmember_Declare("tile_x", &R::tile_x));
    type.AddMember(qzmember_Declare("tile_y", &R::tile_y));
    type.AddMember(qzmember_Declare("eye_z_offset", &R::eye_z_offset));
    type.AddMember(qzmember_Declare("sphere_view_position", &R::sphere_view_position));
    type.AddMember(qzmember_Declare("sphere_position", &R::sphere_position));
    type.AddMember(qzmember_Declare("sphere_radius", &R::sphere_radius));
    type.AddMember(qzmember_Declare("sphere_transform", &R::sphere_transform));
    type.AddMember(qzmember_Declare("light_direction", &R::light_direction));
    type.AddMember(qzmember_Declare("ambient_color", &R::ambient_color));
    type.AddMember(qzmember_Declare("ambient_scene_color", &R::ambient_scene_color));
    type.AddMember(qzmember_Declare("sphere_ambient_color", &R::sphere_ambient_color));
    type.AddMember(qzmember_Declare("diffuse_color", &R::diffuse_color));
    type.AddMember(qzmember_Declare("specular_color", &R::specular_color));
    // vr_look_direction holds {1, 0} even when no direction was given, so this flag is what tells
    // a given direction from the default; the two have to be read and written together.
    type.AddMember(qzmember_Declare("has_vr_look_direction", &R::has_vr_look_direction));
    type.AddMember(qzmember_Declare("vr_look_direction", &R::vr_look_direction));
}

QZ_REGISTER_TYPE(photo_sphere);
