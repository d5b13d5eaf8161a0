/*
 * Derives a slot's bounds from its analog mode and declares the slot's stored fields to the type
 * system.
 */
#include "input/qzconfiginfo_rc.h"

#include "core/types/qzmember_declare.h"

// The three fields must change together because bound_range is upper minus lower: mode 1 gives 1 -
// 0.051 = 0.949 and mode 2 gives -0.051 + 1 = 0.949. Mode 3 takes the whole-channel case, -1 to 1
// with range 2. analog_mode itself is left unchanged.
void qzconfiginfo_rc::SetAnalogBounds(int32_t analogMode)
{
    lower_bound = analogMode == 1 ? 0.051f : -1.0f;
    upper_bound = analogMode == 2 ? -0.051f : 1.0f;
    bound_range = analogMode == 1 || analogMode == 2 ? 0.949f : 2.0f;
}

// File order; channel_name is resolved from the device and never stored.
void qzconfiginfo_rc::DeclareMembers(qztype& type)
{
    using R = qzconfiginfo_rc;
    type.AddMember(qzmember_Declare("standard_name", &R::standard_name));
    type.AddMember(qzmember_Declare("output_channel_mode", &R::output_channel_mode));
    type.AddMember(qzmember_Declare("analog_mode", &R::analog_mode));
    type.AddMember(qzmember_Declare("output_map", &R::output_map));
    type.AddMember(qzmember_Declare("lower_bound", &R::lower_bound));
    type.AddMember(qzmember_Declare("upper_bound", &R::upper_bound));
    type.AddMember(qzmember_Declare("bound_range", &R::bound_range));
    type.AddMember(qzmember_Declare("digital_mode", &R::digital_mode));
    type.AddMember(qzmember_Declare("key1", &R::key1));
    type.AddMember(qzmember_Declare("key2", &R::key2));
    type.AddMember(qzmember_Declare("button1", &R::button1));
    type.AddMember(qzmember_Declare("button2", &R::button2));
    type.AddMember(qzmember_Declare("speed", &R::speed));
    type.AddMember(qzmember_Declare("output_sign", &R::output_sign));
}

QZ_REGISTER_TYPE(qzconfiginfo_rc);
