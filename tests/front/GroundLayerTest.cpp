// The ground layer's gathering: view-cone strips become fans with their far points merged where
// they lie in line, other meshes go in as they are, bad meshes and meshes off the layer's plane
// are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "front/GroundLayer.h"
#include "tests/front/FrontFixture.h"

namespace furtif::test {
namespace {

struct Strip {
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;
};

// A view cone's layout: quads (near A, far A, far B, near B) as (0 1 2, 2 3 0), 0.2 to `reach`
// of its edge's heading, over 240 degrees.
template <class Reach>
Strip coneStrip(int quads, Reach reach) {
  Strip strip;
  const float half = 120.0f * std::numbers::pi_v<float> / 180.0f;
  auto point = [&](int edge, float distance) {
    const float a = -half + 2.0f * half * static_cast<float>(edge) / static_cast<float>(quads);
    return Vector3(std::sin(a) * distance, 0.1f, std::cos(a) * distance);
  };
  for (int i = 0; i < quads; ++i) {
    const auto base = static_cast<std::uint32_t>(strip.vertices.size());
    strip.vertices.insert(strip.vertices.end(),
                          {point(i, 0.2f), point(i, reach(i)), point(i + 1, reach(i + 1)), point(i + 1, 0.2f)});
    strip.indices.insert(strip.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
  }
  return strip;
}

class GroundLayerTest : public FrontFixture {};

TEST_F(GroundLayerTest, ConeStripsBecomeFansWithTheirFarPointsMerged) {
  open("");
  front::GroundLayer layer;
  front::CameraView view;
  view.halfHeight = 32.0f;  // 720 pixels over 64 units
  const glm::mat4 identity(1.0f);
  const Color green{0.0f, 1.0f, 0.0f, 0.3f};

  layer.clear(view, 720);
  const Strip open = coneStrip(100, [](int) { return 20.0f; });
  ASSERT_TRUE(layer.add(open.vertices, open.indices, identity, green));
  const std::size_t arc = layer.triangles();
  // The fan's triangles plus its outline's strips (two each); far fewer than 200.
  EXPECT_LT(arc, 120u);
  EXPECT_GT(arc, 20u);

  // Far points pulled in to a straight wall at z = 6 in front of the guard lie in line.
  layer.clear(view, 720);
  const float half = 120.0f * std::numbers::pi_v<float> / 180.0f;
  const Strip walled = coneStrip(100, [&](int edge) {
    const float a = -half + 2.0f * half * static_cast<float>(edge) / 100.0f;
    return std::cos(a) > 6.0f / 20.0f ? 6.0f / std::cos(a) : 20.0f;
  });
  ASSERT_TRUE(layer.add(walled.vertices, walled.indices, identity, green));
  EXPECT_LT(layer.triangles(), arc) << "the wall's run of far points is one edge";

  // Anything else goes in as it is; a bad index or a mesh off the layer's plane is refused.
  layer.clear(view, 720);
  const std::vector<Vector3> square{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  const std::vector<std::uint32_t> twoTriangles{0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(layer.add(square, twoTriangles, identity, green));
  EXPECT_EQ(layer.triangles(), 2u);
  const std::vector<std::uint32_t> outOfRange{0, 1, 9};
  EXPECT_FALSE(layer.add(square, outOfRange, identity, green));
  EXPECT_FALSE(layer.add(square, twoTriangles, glm::translate(identity, Vector3(0, 2, 0)), green));
  EXPECT_EQ(layer.triangles(), 2u);
}

}  // namespace
}  // namespace furtif::test
