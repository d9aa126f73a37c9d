// D3DX math against values worked out by hand: the start-up projection and first view of a 1024 x 768 screen,
// the rotation conventions, inverses, quaternions and the sprite's 2D transformation.
#include <cmath>

#include <d3dx9math.h>

#include <gtest/gtest.h>

namespace
{

// Pins down D3DX's conventions by comparing its results with constants worked out on paper or with
// the same transform built by another route. Vectors are rows, so a product reads left to right in
// order of application, and rotations and view depth are left-handed. Most comparisons go through
// the two tolerance helpers below; exact comparison is kept for copied values, small exactly
// representable numbers and packed colours. The tests share no state, so they can run in any
// order.
constexpr float kTolerance = 1e-5f;

// D3DX takes pointers; this lets a test pass a value written in place.
template <class T> const T* addr(const T& value)
{
    // A temporary bound to the parameter lives until the end of the calling full expression, so
    // the pointer is good inside that one call. Storing it in a variable would leave it dangling.
    return &value;
}

void expect_matrix_near(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = kTolerance)
{
    // EXPECT rather than ASSERT lets one run report each element that differs. Adding one to the
    // indices gives the names of the matrix members, so m[3][2] is reported as _43.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element _" << r + 1 << c + 1;
}

void expect_vector_near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

D3DXMATRIX identity()
{
    D3DXMATRIX m;
    // D3DXMatrixIdentity returns the pointer it was given, so the dereference copies the filled
    // local out before it goes out of scope.
    return *D3DXMatrixIdentity(&m);
}

TEST(D3dxMath, StartUpProjectionOfA1024x768Screen)
{
    D3DXMATRIX projection;
    // The arguments are the width and height of the volume at the near plane, then near and far.
    // The scales are 2 * near / width = 2 / 1.3333 = 1.5 and 2 * near / height = 2.
    ASSERT_EQ(D3DXMatrixPerspectiveLH(&projection, 1024.0f / 768.0f, 1.0f, 1.0f, 2000.0f), &projection);
    expect_matrix_near(projection,
                       D3DXMATRIX(1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2000.0f / 1999.0f, 1, 0, 0, -2000.0f / 1999.0f, 0));

    // The near plane lands on depth 0 and the far plane on depth 1.
    for (float z : {1.0f, 2000.0f})
    {
        D3DXVECTOR3 projected;
        // Depth is (z * 2000/1999 - 2000/1999) / z after the divide by w: 0 for z = 1, and 2000 /
        // 2000 = 1 for z = 2000.
        D3DXVec3TransformCoord(&projected, addr(D3DXVECTOR3(0, 0, z)), &projection);
        EXPECT_NEAR(projected.z, z == 1.0f ? 0.0f : 1.0f, 1e-5f);
    }

    // The same volume written as a vertical field of view of 2 atan 0.5.
    D3DXMATRIX fov;
    // The vertical scale is the cotangent of half the angle, 1 / 0.5 = 2, and the horizontal one
    // is that over the aspect ratio, 2 / 1.3333 = 1.5.
    D3DXMatrixPerspectiveFovLH(&fov, 2.0f * std::atan(0.5f), 1024.0f / 768.0f, 1.0f, 2000.0f);
    expect_matrix_near(fov, projection);
}

TEST(D3dxMath, FirstViewLooksStraightDownWithTheScreenTopTowardsPlusZ)
{
    D3DXMATRIX view;
    // The eye looks along -Y, so up cannot be the usual +Y: it would be parallel to the view
    // direction and the cross product that gives the right-hand axis would vanish.
    const D3DXVECTOR3 eye(0, 768, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    expect_matrix_near(view, D3DXMATRIX(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 768, 1));

    // World (X, 0, Z) is view (X, Z, H); through the projection it lands on the screen where the desktop had it.
    D3DXVECTOR3 in_view;
    D3DXVec3TransformCoord(&in_view, addr(D3DXVECTOR3(100, 0, 50)), &view);
    expect_vector_near(in_view, D3DXVECTOR3(100, 50, 768));

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveLH(&projection, 1024.0f / 768.0f, 1.0f, 1.0f, 2000.0f);
    D3DXVECTOR3 ndc;
    // The view must be the left factor. The point becomes (512, 384, 768) in view space, then 512
    // * 1.5 / 768 = 1 and 384 * 2 / 768 = 1.
    D3DXVec3TransformCoord(&ndc, addr(D3DXVECTOR3(512, 0, 384)), addr(view * projection));
    EXPECT_NEAR(ndc.x, 1.0f, 1e-5f); // the screen's right edge
    EXPECT_NEAR(ndc.y, 1.0f, 1e-5f); // and its top edge
}

struct RotationCase
{
    const char* name;
    // The three axis rotations share this signature, so one loop can run them all.
    D3DXMATRIX* (*rotate)(D3DXMATRIX*, FLOAT);
    D3DXVECTOR3 from;
    D3DXVECTOR3 to; // after a quarter turn
};

TEST(D3dxMath, QuarterTurnsFollowTheLeftHandedConvention)
{
    const RotationCase cases[] = {
        {"X turns y towards z", D3DXMatrixRotationX, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)},
        {"Y turns z towards x", D3DXMatrixRotationY, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(1, 0, 0)},
        {"Z turns x towards y", D3DXMatrixRotationZ, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)},
    };
    for (const RotationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        c.rotate(&m, D3DX_PI / 2);
        D3DXVECTOR3 v;
        // The inputs are unit axes, so a rotation of the wrong sense would give the negated axis
        // and fail by 2 in one component.
        D3DXVec3TransformCoord(&v, &c.from, &m);
        expect_vector_near(v, c.to);
    }
}

TEST(D3dxMath, ProductAppliesTheLeftFactorFirst)
{
    D3DXMATRIX s, t, st;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 10, 20, 30);
    D3DXMatrixMultiply(&st, &s, &t);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, addr(D3DXVECTOR3(1, 1, 1)), &st);
    // Scaling first gives (2, 3, 4), then the translation adds (10, 20, 30). The opposite order
    // would give (22, 63, 124).
    expect_vector_near(v, D3DXVECTOR3(12, 23, 34));
    expect_matrix_near(s * t, st);

    // The output may be one of the inputs.
    D3DXMatrixMultiply(&s, &s, &t);
    // This fails if the product stores elements into the output before it has finished reading the
    // aliased input.
    expect_matrix_near(s, st);
}

TEST(D3dxMath, InverseTimesMatrixIsIdentity)
{
    D3DXMATRIX rx, ry, s, t;
    D3DXMatrixRotationX(&rx, 0.7f);
    D3DXMatrixRotationY(&ry, -1.3f);
    D3DXMatrixScaling(&s, 2.0f, 0.5f, 3.0f);
    D3DXMatrixTranslation(&t, -40, 12, 7);
    // Rotations and translations have determinant 1, so the determinant of the product is that of
    // the scaling, 2 * 0.5 * 3 = 3.
    const D3DXMATRIX m = s * rx * ry * t;

    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    EXPECT_NEAR(determinant, 3.0f, 1e-4f);
    // Both orders are checked because they exercise different sums of the same elements.
    expect_matrix_near(inverse * m, identity(), 1e-5f);
    expect_matrix_near(m * inverse, identity(), 1e-5f);

    // A perspective matrix has a non-zero fourth column; the inverse must handle it too.
    D3DXMATRIX projection, projection_inverse;
    D3DXMatrixPerspectiveLH(&projection, 1.3333f, 1, 1, 2000);
    // The determinant pointer is optional, so null is passed here.
    ASSERT_NE(D3DXMatrixInverse(&projection_inverse, nullptr, &projection), nullptr);
    expect_matrix_near(projection_inverse * projection, identity(), 1e-4f);
}

TEST(D3dxMath, SingularMatrixHasNoInverseAndLeavesTheOutputAlone)
{
    D3DXMATRIX flat;
    // A zero scale on y flattens space onto a plane, which makes the determinant 0.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // Sixteen distinct values make a partial write to any element visible in the comparison with
    // the copy.
    D3DXMATRIX out(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const D3DXMATRIX before = out;
    EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &flat), nullptr);
    EXPECT_TRUE(out == before);
}

TEST(D3dxMath, TransposeSwapsRowsAndColumns)
{
    const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t = m;
    // Source and output are the same matrix, so an element overwritten before its mirror image is
    // read would be lost. Elements are only moved, hence the exact comparison below.
    D3DXMatrixTranspose(&t, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
}

TEST(D3dxMath, TransformVariantsTreatTranslationAndWAsDefined)
{
    D3DXMATRIX t, projection;
    D3DXMatrixTranslation(&t, 5, 6, 7);
    const D3DXVECTOR3 v(1, 2, 3);

    D3DXVECTOR3 normal;
    D3DXVec3TransformNormal(&normal, &v, &t);
    expect_vector_near(normal, v); // no translation for directions

    D3DXMatrixPerspectiveLH(&projection, 2, 2, 1, 100);
    D3DXVECTOR4 four;
    // The point (1, 2, 3) has w = 1 going in. The fourth column copies z into w, so depth is (3 -
    // 1) * 100/99 = 2.02 before the divide and 0.673 after it.
    D3DXVec3Transform(&four, &v, &projection);
    EXPECT_FLOAT_EQ(four.w, 3.0f); // the view z, not divided
    D3DXVECTOR3 coord;
    D3DXVec3TransformCoord(&coord, &v, &projection);
    EXPECT_NEAR(coord.x, four.x / four.w, kTolerance);
    EXPECT_NEAR(coord.z, four.z / four.w, kTolerance);
}

TEST(D3dxMath, VectorHelpers)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, addr(D3DXVECTOR3(3, 0, 4)));
    expect_vector_near(n, D3DXVECTOR3(0.6f, 0, 0.8f));
    D3DXVec3Normalize(&n, addr(D3DXVECTOR3(0, 0, 0)));
    EXPECT_EQ(n, D3DXVECTOR3(0, 0, 0)); // no NaN from the zero vector

    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, addr(D3DXVECTOR3(1, 0, 0)), addr(D3DXVECTOR3(0, 1, 0)));
    expect_vector_near(c, D3DXVECTOR3(0, 0, 1));
    // 1 * 4 - 2 * 5 + 3 * 6 = 12; the length on the next line is the root of 4 + 9 + 36 = 49.
    EXPECT_FLOAT_EQ(D3DXVec3Dot(addr(D3DXVECTOR3(1, 2, 3)), addr(D3DXVECTOR3(4, -5, 6))), 12.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(addr(D3DXVECTOR3(2, 3, 6))), 7.0f);
    D3DXVECTOR3 l;
    D3DXVec3Lerp(&l, addr(D3DXVECTOR3(0, 10, 0)), addr(D3DXVECTOR3(4, 20, -8)), 0.25f);
    expect_vector_near(l, D3DXVECTOR3(1, 12.5f, -2));

    const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    // These operands and results are exactly representable as floats, so the operators can be
    // compared without a tolerance.
    EXPECT_EQ(a + b, D3DXVECTOR3(5, 7, 9));
    EXPECT_EQ(b - a, D3DXVECTOR3(3, 3, 3));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(-a, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(b / 2.0f, D3DXVECTOR3(2, 2.5f, 3));
    EXPECT_NE(a, b);
}

TEST(D3dxMath, QuaternionMatrixRoundTrip)
{
    D3DXMATRIX ry, rx, rz;
    D3DXMatrixRotationY(&ry, 0.9f);
    D3DXMatrixRotationX(&rx, -2.1f);
    D3DXMatrixRotationZ(&rz, 2.8f);
    // A table of rotations covering the trace branch and each largest-diagonal branch.
    const D3DXMATRIX rotations[] = {ry, rx * rz, rz, rx, ry * rx * rz};
    for (const D3DXMATRIX& m : rotations)
    {
        // The translation must not leak into the quaternion, so the matrix built back from it is
        // compared with the plain rotation m.
        D3DXMATRIX with_translation = m;
        with_translation._41 = 9;
        with_translation._42 = -3;
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &with_translation);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-5f);
        D3DXMATRIX back;
        D3DXMatrixRotationQuaternion(&back, &q);
        // Matrices are compared rather than quaternions because q and -q stand for the same
        // rotation.
        expect_matrix_near(back, m, 1e-5f);
    }
}

TEST(D3dxMath, QuaternionAxisAndProductMatchTheMatrices)
{
    D3DXQUATERNION qx, qy, product;
    D3DXQuaternionRotationAxis(&qx, addr(D3DXVECTOR3(2, 0, 0)), 0.6f); // axis normalised inside
    D3DXQuaternionRotationAxis(&qy, addr(D3DXVECTOR3(0, 1, 0)), -1.1f);
    D3DXMATRIX mx, my, from_product;
    D3DXMatrixRotationX(&mx, 0.6f);
    D3DXMatrixRotationY(&my, -1.1f);

    D3DXMATRIX from_qx;
    D3DXMatrixRotationQuaternion(&from_qx, &qx);
    expect_matrix_near(from_qx, mx);

    // The D3DX product applies its first operand first, like the matrix product and unlike the
    // usual mathematical order of quaternions.
    D3DXQuaternionMultiply(&product, &qx, &qy);
    D3DXMatrixRotationQuaternion(&from_product, &product);
    expect_matrix_near(from_product, mx * my);

    D3DXMATRIX axis;
    D3DXMatrixRotationAxis(&axis, addr(D3DXVECTOR3(0, 3, 0)), -1.1f);
    expect_matrix_near(axis, my);

    D3DXMATRIX ypr, rz;
    D3DXMatrixRotationZ(&rz, 0.3f);
    // The arguments come as yaw (Y), pitch (X), roll (Z), but they are applied the other way
    // round: roll, then pitch, then yaw.
    D3DXMatrixRotationYawPitchRoll(&ypr, -1.1f, 0.6f, 0.3f);
    expect_matrix_near(ypr, rz * mx * my);
}

TEST(D3dxMath, SlerpHalfwayAndEnds)
{
    D3DXQUATERNION a, b, half, expected;
    const D3DXVECTOR3 axis(0, 0, 1);
    D3DXQuaternionRotationAxis(&a, &axis, 0.2f);
    D3DXQuaternionRotationAxis(&b, &axis, 1.4f);
    // Halfway between 0.2 and 1.4 radians about one axis is 0.8.
    D3DXQuaternionRotationAxis(&expected, &axis, 0.8f);
    D3DXQuaternionSlerp(&half, &a, &b, 0.5f);
    EXPECT_NEAR(half.x, expected.x, 1e-5f);
    EXPECT_NEAR(half.y, expected.y, 1e-5f);
    EXPECT_NEAR(half.z, expected.z, 1e-5f);
    EXPECT_NEAR(half.w, expected.w, 1e-5f);

    D3DXQUATERNION end;
    D3DXQuaternionSlerp(&end, &a, &b, 0.0f);
    EXPECT_NEAR(D3DXQuaternionDot(&end, &a), 1.0f, 1e-5f);
    D3DXQuaternionSlerp(&end, &a, &b, 1.0f);
    // The absolute value accepts -b as well, since it is the same rotation.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&end, &b)), 1.0f, 1e-5f);

    // The same rotation written with the opposite sign: the short arc gives a constant rotation.
    const D3DXQUATERNION minus_a = -a;
    D3DXQuaternionSlerp(&half, &a, &minus_a, 0.5f);
    D3DXMATRIX from_half, from_a;
    D3DXMatrixRotationQuaternion(&from_half, &half);
    D3DXMatrixRotationQuaternion(&from_a, &a);
    // Either sign of the blended quaternion is right, so the check goes through the matrices.
    expect_matrix_near(from_half, from_a, 1e-5f);

    // Nearly equal rotations take the linear blend; no division by a vanishing sine.
    D3DXQUATERNION c;
    D3DXQuaternionRotationAxis(&c, &axis, 0.2001f);
    D3DXQuaternionSlerp(&half, &a, &c, 0.5f);
    EXPECT_TRUE(std::isfinite(half.w));
    EXPECT_NEAR(D3DXQuaternionLength(&half), 1.0f, 1e-4f);

    // The output may alias the first input.
    D3DXQuaternionSlerp(&a, &a, &b, 0.5f);
    EXPECT_NEAR(a.w, expected.w, 1e-5f);
}

TEST(D3dxMath, CreditsTransformation2DIsAPlainTranslation)
{
    const D3DXVECTOR2 scaling(1, 1), rotation_centre(256, 128), translation(1024 - 262, 768 - 134);
    D3DXMATRIX m;
    // With unit scale and no rotation, the shift to the rotation centre and the shift back cancel,
    // so (256, 128) must leave no trace in the result.
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, &rotation_centre, 0, &translation);
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 762, 634, 0);
    expect_matrix_near(m, t);
}

TEST(D3dxMath, Transformation2DScalesAboutItsCentreAndRotatesAboutItsCentre)
{
    const D3DXVECTOR2 scaling_centre(10, 10), scaling(2, 3), rotation_centre(1, 0), translation(5, 0);
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, &scaling_centre, 0, &scaling, &rotation_centre, D3DX_PI / 2, &translation);
    // (11, 10) scales about (10, 10) to (12, 10); a quarter turn about (1, 0) takes it to (-9, 11); then +5 in x.
    D3DXVECTOR3 v;
    // Relative to the rotation centre the scaled point is (11, 10), which a quarter turn takes to
    // (-10, 11).
    D3DXVec3TransformCoord(&v, addr(D3DXVECTOR3(11, 10, 0)), &m);
    expect_vector_near(v, D3DXVECTOR3(-4, 11, 0), 1e-4f);
}

TEST(D3dxMath, ColourConvertsToAndFromD3dColor)
{
    const D3DXCOLOR c(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_EQ((DWORD)c, 0x80FF4000u);
    // 2.0 is held to 0xFF and -1.0 to 0, while 0.5 * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ((DWORD)D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f), 0xFFFF0080u); // clamped
    const D3DCOLORVALUE& value = c;
    EXPECT_FLOAT_EQ(value.g, c.g);
}

} // namespace
