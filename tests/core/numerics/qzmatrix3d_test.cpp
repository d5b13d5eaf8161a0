/*
 * Checks 3x3 double matrices built from axis-angle and quaternion input, their inverse and their
 * product. Storage is column-major, so element (row, column) sits at m[column * 3 + row], and the
 * expected arrays list columns one after another. Apply multiplies a matrix by a point
 * independently of the class, which lets the product test compare against two separate transforms.
 * Unsymmetric matrices are used where a swapped row and column would otherwise go unnoticed.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
qzvector3d Apply(const qzmatrix3d& m, const qzvector3d& v)
{
    return {m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
            m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
}

// Three normal draws scaled to length 1 give directions spread evenly over the sphere, which
// uniform draws from a cube would not.
qzvector3d RandomUnitAxis(std::mt19937_64& rng)
{
    std::normal_distribution<double> normal;
    const qzvector3d v{normal(rng), normal(rng), normal(rng)};
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// A tolerance of 0.0 demands equal values, though 0.0 and -0.0 still match. A NaN in either matrix
// fails at any tolerance, because EXPECT_NEAR's comparison is then false.
void ExpectMatrixNear(const qzmatrix3d& a, const qzmatrix3d& b, double tolerance)
{
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}
} // namespace

TEST(qzmatrix3d, DefaultsToIdentityAndKeepsPlainLayout)
{
    static_assert(std::is_aggregate_v<qzmatrix3d> && std::is_standard_layout_v<qzmatrix3d>);
    static_assert(std::is_trivially_copyable_v<qzmatrix3d> && sizeof(qzmatrix3d) == 72);
    ExpectMatrixNear(qzmatrix3d{}, qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0.0);
}

TEST(qzmatrix3d, QuarterTurnAboutZStoresColumnsAndTurnsXIntoY)
{
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});
    ExpectMatrixNear(r, qzmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1}}, 1e-15);
    const qzvector3d v = Apply(r, {1, 0, 0});
    EXPECT_NEAR(v.x, 0.0, 1e-15);
    EXPECT_NEAR(v.y, 1.0, 1e-15);
    EXPECT_NEAR(v.z, 0.0, 1e-15);
}

TEST(qzmatrix3d, FromQuaternionOfIdentityAndOfQuarterTurn)
{
    ExpectMatrixNear(qzmatrix3d::FromQuaternion({1, 0, 0, 0}), qzmatrix3d{}, 0.0);
    const double h = std::numbers::pi / 4;
    ExpectMatrixNear(qzmatrix3d::FromQuaternion({std::cos(h), 0, 0, std::sin(h)}),
                     qzmatrix3d::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1}), 1e-15);
}

TEST(qzmatrix3d, FromQuaternionUsesTheQuaternionUnnormalised)
{
    // (2,0,0,0) is not a rotation; normalising it first would give the identity.
    const qzmatrix3d r = qzmatrix3d::FromQuaternion({2, 0, 0, 0});
    ExpectMatrixNear(r, qzmatrix3d{}, 0.0);
    // This case tells the two behaviours apart: the middle diagonal element is 1 - 2 * (x² + z²) =
    // 1 - 2 * 4 = -7, while the unit quaternion (0, 1, 0, 0) would give -1. In the case above, the
    // scalar part alone leaves no trace in the matrix.
    const qzmatrix3d s = qzmatrix3d::FromQuaternion({0, 2, 0, 0});
    EXPECT_DOUBLE_EQ(s.m[4], -7.0);
}

TEST(qzmatrix3d, QuaternionAndAxisAngleAgreeForRandomRotations)
{
    std::mt19937_64 rng(7);
    // Two full turns in range let theta / 2 pass pi / 2, so quaternions with a negative scalar
    // part are covered too; q and -q must give the same matrix.
    std::uniform_real_distribution<double> angles(-2 * std::numbers::pi, 2 * std::numbers::pi);
    for (int i = 0; i < 1000; ++i)
    {
        const qzvector3d axis = RandomUnitAxis(rng);
        const double theta = angles(rng);
        const double s = std::sin(theta / 2);
        const qzquaterniond q{std::cos(theta / 2), s * axis.x, s * axis.y, s * axis.z};
        SCOPED_TRACE(i);
        ExpectMatrixNear(qzmatrix3d::FromQuaternion(q), qzmatrix3d::FromAxisAngle(theta, axis), 1e-12);
    }
}

TEST(qzmatrix3d, GetInverseOfRotationIsTranspose)
{
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(0.7, {0.6, 0.0, 0.8});
    const qzmatrix3d inverse = qzmatrix3d::GetInverse(r);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(inverse.Get(row, column), r.Get(column, row), 1e-14);
        }
    }
}

TEST(qzmatrix3d, GetInverseOfUnsymmetricMatrixKeepsStorageOrder)
{
    // Upper triangular in mathematical rows: its inverse is upper triangular too, which catches a transposed store.
    const qzmatrix3d a{{1, 0, 0, 2, 1, 0, 0, 0, 4}}; // row 0 = (1, 2, 0)
    const qzmatrix3d inverse = qzmatrix3d::GetInverse(a);
    // The -2 belongs at row 0, column 1, which is m[3]. An inverse written out row by row would
    // put it in m[1].
    ExpectMatrixNear(inverse, qzmatrix3d{{1, 0, 0, -2, 1, 0, 0, 0, 0.25}}, 1e-15);
}

TEST(qzmatrix3d, GetInverseOfSingularRowGivesIdentity)
{
    ExpectMatrixNear(qzmatrix3d::GetInverse(qzmatrix3d{{0, 0, 0, 0, 0, 0, 0, 0, 0}}), qzmatrix3d{}, 0.0);
    // One NaN is enough for the fallback, and the zero tolerance makes sure that no NaN leaks into
    // the result. A caller cannot tell this identity from the true inverse of an identity.
    ExpectMatrixNear(qzmatrix3d::GetInverse(qzmatrix3d{{NAN, 0, 0, 0, 1, 0, 0, 0, 1}}), qzmatrix3d{}, 0.0);
}

TEST(qzmatrix3d, MultiplyByIdentityGivesTheOtherFactor)
{
    const qzmatrix3d other{{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.5}};
    const qzmatrix3d identity;
    qzmatrix3d out;
    // The output is the middle argument here, between the two factors, whereas
    // qzmatrix4d::Multiply takes it last.
    qzmatrix3d::Multiply(identity, out, other);
    ExpectMatrixNear(out, other, 0.0);
    qzmatrix3d::Multiply(other, out, identity);
    ExpectMatrixNear(out, other, 0.0);
}

TEST(qzmatrix3d, MultiplyAppliesBFirstThenAEvenInPlace)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
    for (int i = 0; i < 20; ++i)
    {
        const qzmatrix3d a = qzmatrix3d::FromAxisAngle(angle(rng), RandomUnitAxis(rng));
        const qzmatrix3d b = qzmatrix3d::FromAxisAngle(angle(rng), RandomUnitAxis(rng));
        const qzvector3d point{angle(rng), angle(rng), angle(rng)};
        qzmatrix3d product;
        qzmatrix3d::Multiply(a, product, b);
        const qzvector3d expected = Apply(a, Apply(b, point));
        const qzvector3d actual = Apply(product, point);
        EXPECT_NEAR(actual.x, expected.x, 1e-12);
        EXPECT_NEAR(actual.y, expected.y, 1e-12);
        EXPECT_NEAR(actual.z, expected.z, 1e-12);

        qzmatrix3d inPlace = b;
        // The output is also the right factor. Writing elements before all reads of b are done
        // would corrupt later ones, so the result must equal the separate product exactly.
        qzmatrix3d::Multiply(a, inPlace, inPlace);
        ExpectMatrixNear(inPlace, product, 0.0);
    }
}
