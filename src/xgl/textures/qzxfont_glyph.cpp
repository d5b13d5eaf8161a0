/*
 * Declares the glyph record's six fields to the type system by name and member pointer; a field
 * added to the class stays undeclared until it gets a line here.
 */
#include "xgl/textures/qzxfont_glyph.h"

#include "core/types/qzmember_declare.h"

void qzxfont_glyph::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("code", &qzxfont_glyph::code));
    type.AddMember(qzmember_Declare("width", &qzxfont_glyph::width));
    type.AddMember(qzmember_Declare("tx1", &qzxfont_glyph::tx1));
    type.AddMember(qzmember_Declare("ty1", &qzxfont_glyph::ty1));
    type.AddMember(qzmember_Declare("tx2", &qzxfont_glyph::tx2));
    type.AddMember(qzmember_Declare("ty2", &qzxfont_glyph::ty2));
}

QZ_REGISTER_TYPE(qzxfont_glyph);
