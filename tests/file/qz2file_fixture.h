#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzgetinput.h"
#include "core/types/qztype.h"

#include <cstdint>

// Registered classes shared by the property-file tests and benchmarks.

// The five members of the compressed form's header record.
class qztest_compressed
{
public:
    QZ_DECLARE_TYPE(qztest_compressed, void, "qztest_compressed");

    uint64_t m_SizeUncompressed = 0;
    uint64_t m_SizeCompressed = 0;
    uint32_t m_ChecksumUncompressed = 0;
    uint32_t m_ChecksumCompressed = 0;
    qzlist<uint8_t> m_Compressed;
};

// A record embedded in, listed in and arrayed in qztest_everything.
class qztest_point
{
public:
    QZ_DECLARE_TYPE(qztest_point, void, "qztest_point");

    double m_X = 0.0;
    qzstring m_Label;
};

class qztest_base
{
public:
    QZ_DECLARE_TYPE(qztest_base, void, "qztest_base");
    virtual ~qztest_base() = default;

    int32_t m_Count = 0;
};

// Every value kind, a base class, an embedded record, a list and an array of records, an input link and a
// computed output.
class qztest_everything : public qztest_base
{
public:
    QZ_DECLARE_TYPE(qztest_everything, qztest_base, "qztest_everything");

    double m_Mass = 0.0;
    qzstring m_Label;
    bool m_Bool = false;
    uint8_t m_U8 = 0;
    uint16_t m_U16 = 0;
    uint32_t m_U32 = 0;
    uint64_t m_U64 = 0;
    float m_F32 = 0.0f;
    qzvector2f m_V2f;
    qzvector3f m_V3f;
    qzvector2d m_V2;
    qzvector3d m_V3;
    qzvector4d m_V4;
    qzmatrix3d m_M3;
    qzmatrix4d m_M4;
    qzquaterniond m_Q;
    qzstring_u8 m_Bytes8;
    qzlist<double> m_Doubles;
    qzlist<qzstring> m_Strings;
    double m_Fixed[3] = {};
    qztest_point m_Centre;
    qzlist<qztest_point> m_Points;
    qztest_point m_Corners[2];
    qzgetinput<double> m_Link;
};

// Fills every member of qztest_everything with a value other than its default.
void qztest_FillEverything(qztest_everything& object);

// A record nested in itself through a record at a static address, for files of any depth.
class qztest_node
{
public:
    QZ_DECLARE_TYPE(qztest_node, void, "qztest_node");

    double m_Value = 0.0;
    qzlist<double> m_Values;

    static qztest_node s_Shared; // the "Child" of every node
};

// Members of four bytes each: value records of 36 bytes.
class qztest_words
{
public:
    QZ_DECLARE_TYPE(qztest_words, void, "qztest_words");

    uint32_t m_A = 0;
    int32_t m_B = 0;
    float m_C = 0.0f;
};

// A class whose unknown records are skipped without a message.
class qztest_cultivation
{
public:
    QZ_DECLARE_TYPE(qztest_cultivation, void, "cultivation");

    uint32_t m_A = 0;
};

// Four corners where qztest_everything has two: a source of surplus array elements.
class qztest_corners4
{
public:
    QZ_DECLARE_TYPE(qztest_corners4, void, "qztest_corners4");

    qztest_point m_Corners[4];
};
