// Meshes built in code: the shared primitives and voxel models merged from coloured boxes.
#include <cmath>

#include "platform/engine/render.h"

namespace sb {

namespace {

// Appends a quad p0..p3 (in order round its edge) facing `normal`, wound so that it reads
// counter-clockwise on screen when seen from the side it faces.
void AddQuad(Mesh& m, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 normal, Color color) {
    // Quads do not share vertices: each one appends four of its own, so a box keeps hard edges
    // with one normal per face. The first index is taken before the pushes because the six indices
    // added below count from it.
    auto& v = m.vertices();
    auto& ix = m.indices();
    const uint32_t base = static_cast<uint32_t>(v.size());
    v.push_back({p0, normal, {0, 0}, color});
    v.push_back({p1, normal, {1, 0}, color});
    v.push_back({p2, normal, {1, 1}, color});
    v.push_back({p3, normal, {0, 1}, color});
    // y up, x right, z forward is a left-handed frame: a face that reads counter-clockwise from
    // outside has Cross(p1 - p0, p2 - p0) pointing inwards.
    const bool flip = Vector3::Dot(Vector3::Cross(p1 - p0, p2 - p0), normal) > 0;
    // Both orders split the quad along p0-p2. For the quad in Plane, p1 - p0 = (1,0,0) and p2 - p0
    // = (1,0,1), so the cross product is (0,-1,0), its dot with the up normal is -1, and the order
    // stays 0,1,2 and 0,2,3.
    if (!flip) {
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ix.push_back(base + i);
    } else {
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) ix.push_back(base + i);
    }
}

// Appends three unshared vertices as given. `outward` only decides the winding, by the same rule
// as AddQuad; the shading normals are those the vertices already carry.
void AddTriangle(Mesh& m, MeshVertex a, MeshVertex b, MeshVertex c, Vector3 outward) {
    auto& v = m.vertices();
    auto& ix = m.indices();
    const uint32_t base = static_cast<uint32_t>(v.size());
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
    const bool flip = Vector3::Dot(Vector3::Cross(b.position - a.position, c.position - a.position), outward) > 0;
    ix.push_back(base);
    ix.push_back(base + (flip ? 2 : 1));
    ix.push_back(base + (flip ? 1 : 2));
}

// Builds a sphere of radius 0.5 as a grid of 17 rows by 25 columns, 425 vertices. The last column
// lies where the first does but has u = 1, so the texture does not run backwards across the seam.
std::shared_ptr<Mesh> MakeSphere() {
    auto m = std::make_shared<Mesh>("Sphere");
    constexpr int kRings = 16, kSegments = 24;
    auto& v = m->vertices();
    for (int r = 0; r <= kRings; ++r) {
        const float phi = kPi * static_cast<float>(r) / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            const float th = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const Vector3 n{sb::Sin(phi) * sb::Cos(th), sb::Cos(phi), sb::Sin(phi) * sb::Sin(th)};
            // Row 0 is the top pole (cos 0 = 1, so y = 0.5) with v = 1, and the last row is the
            // bottom pole with v = 0.
            v.push_back({n * 0.5f, n, {static_cast<float>(s) / kSegments, 1.0f - static_cast<float>(r) / kRings}});
        }
    }
    auto& ix = m->indices();
    const uint32_t row = kSegments + 1;
    for (uint32_t r = 0; r < kRings; ++r)
        for (uint32_t s = 0; s < kSegments; ++s) {
            // Corners of one grid cell: a and d on the upper row, b and c below them. For r = 1, s
            // = 2 that is a = 27, b = 52, c = 53, d = 28.
            const uint32_t a = r * row + s, b = a + row, c = b + 1, d = a + 1;
            // Each triangle wound on its own: at the poles one of the pair collapses to a line.
            const uint32_t tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris) {
                // The sum of the three normals points outwards. Only the sign of its dot product
                // is used, so it need not be normalised.
                const Vector3 n = v[t[0]].normal + v[t[1]].normal + v[t[2]].normal;
                const Vector3 cr =
                    Vector3::Cross(v[t[1]].position - v[t[0]].position, v[t[2]].position - v[t[0]].position);
                // At the top pole a and d meet, so a,c,d is dropped; at the bottom b and c meet,
                // so a,b,c is dropped. The limit is a small number rather than zero because
                // sin(pi) in floats need not be exactly 0.
                if (cr.SqrLength() < 1e-12f) continue;
                const bool flip = Vector3::Dot(cr, n) > 0;
                ix.push_back(t[0]);
                ix.push_back(flip ? t[2] : t[1]);
                ix.push_back(flip ? t[1] : t[2]);
            }
        }
    m->MarkChanged();
    return m;
}

// Side of a cylinder or cone: `topRadius` 0 makes a cone.
std::shared_ptr<Mesh> MakeRound(const char* name, float topRadius) {
    auto m = std::make_shared<Mesh>(name);
    constexpr int kSegments = 24;
    const float rb = 0.5f, rt = topRadius;
    // The side is 1 high and narrows by rb - rt, so (1, slope) in the plane of radius and height
    // is perpendicular to it. The cone gets 0.5, the cylinder 0 and so level normals.
    const float slope = rb - rt;  // normal tilt for the cone
    for (int s = 0; s < kSegments; ++s) {
        const float a0 = 2.0f * kPi * static_cast<float>(s) / kSegments;
        const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / kSegments;
        const Vector3 d0{sb::Cos(a0), 0, sb::Sin(a0)}, d1{sb::Cos(a1), 0, sb::Sin(a1)};
        const Vector3 n0 = Vector3{d0.x, slope, d0.z}.Normalized(), n1 = Vector3{d1.x, slope, d1.z}.Normalized();
        const Vector3 b0 = d0 * rb + Vector3{0, -0.5f, 0}, b1 = d1 * rb + Vector3{0, -0.5f, 0};
        const Vector3 t0 = d0 * rt + Vector3{0, 0.5f, 0}, t1 = d1 * rt + Vector3{0, 0.5f, 0};
        const Vector3 mid = (n0 + n1).Normalized();
        AddTriangle(*m, {b0, n0, {0, 0}}, {b1, n1, {1, 0}}, {t1, n1, {1, 1}}, mid);
        // With a top radius of 0, t0 and t1 are the same apex point, so the second triangle would
        // have no area. The top cap further down is left out for the same reason.
        if (rt > 0) AddTriangle(*m, {b0, n0, {0, 0}}, {t1, n1, {1, 1}}, {t0, n0, {0, 1}}, mid);
        const Vector3 down{0, -1, 0}, up{0, 1, 0};
        AddTriangle(*m, {{0, -0.5f, 0}, down, {0.5f, 0.5f}}, {b0, down, {0, 0}}, {b1, down, {1, 0}}, down);
        if (rt > 0) AddTriangle(*m, {{0, 0.5f, 0}, up, {0.5f, 0.5f}}, {t0, up, {0, 0}}, {t1, up, {1, 0}}, up);
    }
    m->MarkChanged();
    return m;
}

}  // namespace

// Recomputes the bounds from all vertices and raises the version. AddBox and the helpers above
// only append, so code that fills a mesh calls this once when it has finished.
void Mesh::MarkChanged() {
    if (vertices_.empty()) {
        bounds_ = {};
    } else {
        bounds_ = {vertices_[0].position, vertices_[0].position};
        for (const MeshVertex& v : vertices_) {
            bounds_.min = {std::fmin(bounds_.min.x, v.position.x), std::fmin(bounds_.min.y, v.position.y),
                           std::fmin(bounds_.min.z, v.position.z)};
            bounds_.max = {std::fmax(bounds_.max.x, v.position.x), std::fmax(bounds_.max.y, v.position.y),
                           std::fmax(bounds_.max.z, v.position.z)};
        }
    }
    ++version_;
}

// `a` is the minimum corner and `b` the maximum. The bits of `faces` go in pairs by axis, maximum
// side first: 1 and 2 for +x and -x, 4 and 8 for +y and -y, 16 and 32 for +z and -z. Voxels
// computes its mask in this order, so the two must change together.
void Mesh::AddBox(Vector3 a, Vector3 b, Color c, unsigned faces) {
    if (faces & 1) AddQuad(*this, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}, {1, 0, 0}, c);
    if (faces & 2) AddQuad(*this, {a.x, a.y, b.z}, {a.x, b.y, b.z}, {a.x, b.y, a.z}, {a.x, a.y, a.z}, {-1, 0, 0}, c);
    if (faces & 4) AddQuad(*this, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z}, {0, 1, 0}, c);
    if (faces & 8) AddQuad(*this, {a.x, a.y, b.z}, {a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {0, -1, 0}, c);
    if (faces & 16) AddQuad(*this, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}, {0, 0, 1}, c);
    if (faces & 32) AddQuad(*this, {a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {0, 0, -1}, c);
}

MeshPtr Mesh::Cube() {
    // Built on the first call and shared by all later ones; C++ runs the initialiser of a local
    // static once even if threads race to it. The other primitives below work the same way.
    static const MeshPtr cube = [] {
        auto m = std::make_shared<Mesh>("Cube");
        m->AddBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, Color::White());
        m->MarkChanged();
        return m;
    }();
    return cube;
}

MeshPtr Mesh::Plane() {
    static const MeshPtr plane = [] {
        auto m = std::make_shared<Mesh>("Plane");
        // A single quad facing up, so it has no underside.
        AddQuad(*m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}, Color::White());
        m->MarkChanged();
        return m;
    }();
    return plane;
}

MeshPtr Mesh::Quad() {
    static const MeshPtr quad = [] {
        auto m = std::make_shared<Mesh>("Quad");
        // uv (0,0) at the bottom left as seen from the front (from -z).
        AddQuad(*m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1}, Color::White());
        m->MarkChanged();
        return m;
    }();
    return quad;
}

MeshPtr Mesh::Sphere() {
    static const MeshPtr sphere = MakeSphere();
    return sphere;
}

MeshPtr Mesh::Cylinder() {
    static const MeshPtr cylinder = MakeRound("Cylinder", 0.5f);
    return cylinder;
}

MeshPtr Mesh::Cone() {
    static const MeshPtr cone = MakeRound("Cone", 0.0f);
    return cone;
}

// Adds each box without the faces that one other box covers completely. Each pair of boxes is
// compared, so the cost grows with the square of their number. A face covered only by several
// boxes together is kept.
std::shared_ptr<Mesh> Mesh::Voxels(const std::vector<VoxelBox>& boxes, std::string name) {
    auto m = std::make_shared<Mesh>(std::move(name));
    constexpr float kEps = 1e-4f;
    auto near = [](float a, float b) { return std::fabs(a - b) <= kEps; };
    // Whether box o covers the face of box b on `axis` (0 x, 1 y, 2 z) at its max side or min side.
    auto covers = [&](const VoxelBox& b, const VoxelBox& o, int axis, bool maxSide) {
        const float bMin[3] = {b.min.x, b.min.y, b.min.z}, bMax[3] = {b.max.x, b.max.y, b.max.z};
        const float oMin[3] = {o.min.x, o.min.y, o.min.z}, oMax[3] = {o.max.x, o.max.y, o.max.z};
        // The boxes must meet at this face: the other's minimum at our maximum, or the reverse.
        // Boxes that overlap instead of touching hide nothing.
        if (maxSide ? !near(oMin[axis], bMax[axis]) : !near(oMax[axis], bMin[axis])) return false;
        for (int k = 0; k < 3; ++k) {
            if (k == axis) continue;
            // On the other two axes `o` must span all of b's face. If b is the unit cube and o
            // sits at x 1 to 2 but is only 0.5 high, b keeps its +x face while o loses its -x
            // face.
            if (oMin[k] > bMin[k] + kEps || oMax[k] < bMax[k] - kEps) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const VoxelBox& b = boxes[i];
        unsigned mask = 0x3f;
        for (std::size_t j = 0; j < boxes.size() && mask; ++j) {
            if (j == i) continue;
            // Bit f stands for axis f / 2, on the maximum side when f is even. Bit 3 is thus axis
            // 1 on the minimum side, the -y face that AddBox tests with 8.
            for (int f = 0; f < 6; ++f)
                if ((mask >> f) & 1u)
                    if (covers(b, boxes[j], f / 2, f % 2 == 0)) mask &= ~(1u << f);
        }
        m->AddBox(b.min, b.max, b.color, mask);
    }
    m->MarkChanged();
    return m;
}

}  // namespace sb
