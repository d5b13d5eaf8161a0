/*
 * Loads a plant-list file into a list by handing the loader the registered type together with the
 * target object.
 */
#include "world/plant_list.h"

#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"

bool plant_list::Load(plant_list& list, const qzstring_path& path)
{
    qz2file loader;
    return loader.LoadFile(path, {&qztype::Get<plant_list>(), &list});
}

void plant_list::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("plants", &plant_list::plants));
}

QZ_REGISTER_TYPE(plant_list);
