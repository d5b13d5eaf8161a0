/*
 * Binds one aircraft choice to its file keys, copies or moves it between records, and brings older
 * spellings into the present form. Normalize works on the record's own texts, so it belongs after
 * they have been read or set.
 */
#include "sim/settings/qzsettings_model.h"

#include "core/types/qzmember_declare.h"

namespace
{
// The string move may hand the destination's old heap text back; the source is to end up empty.
void TakeText(qzstring& to, qzstring& from)
{
    to.MoveAssign(from);
    from.Clear();
}
} // namespace

void qzsettings_model::DeclareMembers(qztype& type)
{
    using R = qzsettings_model;
    type.AddMember(qzmember_Declare("model", &R::model));
    type.AddMember(qzmember_Declare("model_path", &R::model_path));
    type.AddMember(qzmember_Declare("model_config", &R::model_config));
    type.AddMember(qzmember_Declare("model_geometry", &R::model_geometry));
    type.AddMember(qzmember_Declare("model_paint", &R::model_paint));
    type.AddMember(qzmember_Declare("model_display", &R::model_display));
}

void qzsettings_model::Assign(const qzsettings_model& source)
{
    model_path = source.model_path;
    model = source.model;
    model_geometry = source.model_geometry;
    model_config = source.model_config;
    model_paint = source.model_paint;
    model_display = source.model_display;
}

void qzsettings_model::MoveAssign(qzsettings_model& source)
{
    // Without this test a move onto itself would end in TakeText clearing all six texts.
    if (&source == this)
    {
        return;
    }
    TakeText(model_path, source.model_path);
    TakeText(model, source.model);
    TakeText(model_geometry, source.model_geometry);
    TakeText(model_config, source.model_config);
    TakeText(model_paint, source.model_paint);
    TakeText(model_display, source.model_display);
}

void qzsettings_model::Normalize()
{
    if (model_display.IsEmpty())
    {
        model_display = model;
    }
    // The length test comes first, so a configuration shorter than the folder name is never taken
    // for a match. With model "foo", the configuration "foo_big" turns configuration, geometry and
    // display name into "foo", while "Foo_big" or "fo" is left alone.
    if (model_config.GetLength() >= model.GetLength() && model_config.CompareN(model, model.GetLength()) == 0)
    {
        model_config = model;
        model_geometry = model;
        model_display = model;
    }
}
