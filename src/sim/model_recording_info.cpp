/*
 * Ties key strings to the fields of model_recording_info, one call per field, and registers the
 * type so that the type system can reach those fields by name.
 */
#include "sim/model_recording_info.h"

#include "core/types/qzmember_declare.h"

void model_recording_info::DeclareMembers(qztype& type)
{
    using R = model_recording_info;
    // The string is what names the field outside this class, so a renamed C++ member must keep its
    // old string or existing recordings no longer match.
    type.AddMember(qzmember_Declare("model_base", &R::model_base));
    type.AddMember(qzmember_Declare("model", &R::model));
    type.AddMember(qzmember_Declare("paint_scheme", &R::paint_scheme));
    type.AddMember(qzmember_Declare("display_name", &R::display_name));
    type.AddMember(qzmember_Declare("size_scaling", &R::size_scaling));
    type.AddMember(qzmember_Declare("scenery", &R::scenery));
    type.AddMember(qzmember_Declare("scenery_display_name", &R::scenery_display_name));
    type.AddMember(qzmember_Declare("description", &R::description));
    type.AddMember(qzmember_Declare("date", &R::date));
    type.AddMember(qzmember_Declare("cdate", &R::cdate));
    type.AddMember(qzmember_Declare("record_time_begin", &R::record_time_begin));
    type.AddMember(qzmember_Declare("record_time_end", &R::record_time_end));
    type.AddMember(qzmember_Declare("record_data", &R::record_data));
}

QZ_REGISTER_TYPE(model_recording_info);
