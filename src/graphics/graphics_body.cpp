/*
 * Keeps a body's pose current from two separate messages, held in one column-major matrix.
 * HandleMessage writes the position into the fourth column and the orientation into the upper left
 * 3×3 block, so either message can come first or alone without disturbing the other's part.
 * BeforeDraw stores the request's centre and scaling in the node and lets the draw go ahead.
 */
#include "graphics/graphics_body.h"

#include "core/qzmatrix3d.h"
#include "core/qzmember_declare.h"
#include "core/qzquaterniond.h"
#include "physics/visual/qzgraphics_drawrequest.h"

#include <cmath>
#include <cstring>

void graphics_body::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("PositionID", &graphics_body::m_PositionID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("OrientationID", &graphics_body::m_OrientationID, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(graphics_body);

qztype& graphics_body::GetObjectType() const
{
    return qztype::Get<graphics_body>();
}

// The answer tells whether the id was ours, not whether the pose changed: a null or short payload
// still gives true and leaves the old pose in place.
bool graphics_body::HandleMessage(const qzgraphics_message& message)
{
    // Id 0 names no message.
    if (message.id == 0)
    {
        return false;
    }
    if (message.id == m_PositionID.id)
    {
        if (message.payload != nullptr && message.size >= kPositionBytes)
        {
            double position[3];
            std::memcpy(position, message.payload, sizeof(position));
            m_BodyTransform.m[12] = position[0];
            m_BodyTransform.m[13] = position[1];
            m_BodyTransform.m[14] = position[2];
        }
        return true;
    }
    if (message.id == m_OrientationID.id)
    {
        if (message.payload != nullptr && message.size >= kOrientationBytes)
        {
            double wxyz[4];
            std::memcpy(wxyz, message.payload, sizeof(wxyz));
            qzquaterniond q;
            q.w = wxyz[0];
            q.x = wxyz[1];
            q.y = wxyz[2];
            q.z = wxyz[3];
            const double squared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
            // Unit length keeps stretch out of the rotation block: (2, 0, 0, 0) becomes (1, 0, 0,
            // 0), no turn. The test avoids a division by zero.
            if (squared > 0.0)
            {
                const double length = std::sqrt(squared);
                q.w /= length;
                q.x /= length;
                q.y /= length;
                q.z /= length;
            }
            const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(q);
            for (int column = 0; column < 3; ++column)
            {
                for (int row = 0; row < 3; ++row)
                {
                    // Columns lie four elements apart in the target and three in the source:
                    // column 1, row 2 goes from m[5] to m[6]. Elements 3, 7 and 11 are not
                    // touched.
                    m_BodyTransform.m[column * 4 + row] = rotation.m[column * 3 + row];
                }
            }
        }
        return true;
    }
    return false;
}

bool graphics_body::BeforeDraw(const qzgraphics_drawrequest& request)
{
    m_CentreAndScaling = request.centre_and_scaling;
    return true;
}
