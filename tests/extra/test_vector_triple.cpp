// The vector triple: projection onto an MCP's bounds, multipliers from F and
// from basis statuses, distances, growth and clones.
#include "extra/vector_triple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/counting_memory.h"
#include "support/vectors.h"
#include "tolmir_mcp.h"

namespace {

using tolmir_test::MakeIntVector;
using tolmir_test::Values;

void Set(DenseVector *v, const std::vector<double> &values) {
  for (size_t i = 0; i < values.size(); ++i) v->data[i] = values[i];
  v->size = (int)values.size();
}

// An MCP whose working bounds are l and u (written in place).
MCP *McpWithBounds(const std::vector<double> &l, const std::vector<double> &u) {
  MCP *mcp = MCP_Create((int)l.size(), 1);
  Set(MCP_GetLowerBounds(mcp), l);
  Set(MCP_GetUpperBounds(mcp), u);
  return mcp;
}

struct Triple {
  std::vector<double> x, lower, upper;
};

VectorTriple *Make(const Triple &t) {
  VectorTriple *v = VectorTriple_Create((int)t.x.size());
  VectorTriple_SetSize(v, (int)t.x.size());
  Set(v->x, t.x);
  Set(v->lower, t.lower);
  Set(v->upper, t.upper);
  return v;
}

TEST(VectorTriple, ProjectionTable) {
  // One entry per case, bounds [0, 3] throughout.
  struct Case {
    const char *what;
    Triple in, want;
  };
  const std::vector<Case> cases = {
      {"above the upper bound keeps the upper multiplier", {{5}, {2}, {1}}, {{3}, {0}, {1}}},
      {"below the lower bound keeps the lower multiplier", {{-1}, {2}, {1}}, {{0}, {2}, {0}}},
      {"interior drops both", {{1}, {2}, {1}}, {{1}, {0}, {0}}},
      {"at the lower bound keeps lower, drops upper", {{0}, {2}, {1}}, {{0}, {2}, {0}}},
      {"at the upper bound keeps upper, drops lower", {{3}, {2}, {1}}, {{3}, {0}, {1}}},
      {"negative multipliers become 0", {{0}, {-2}, {-1}}, {{0}, {0}, {0}}},
      {"zero multipliers stay", {{2}, {0}, {0}}, {{2}, {0}, {0}}},
  };
  MCP *mcp = McpWithBounds({0}, {3});
  for (const Case &c : cases) {
    VectorTriple *t = Make(c.in);
    VectorTriple_Project(t, mcp);
    EXPECT_EQ(Values(t->x), c.want.x) << c.what;
    EXPECT_EQ(Values(t->lower), c.want.lower) << c.what;
    EXPECT_EQ(Values(t->upper), c.want.upper) << c.what;
    VectorTriple_Destroy(t);
  }
  MCP_Destroy(mcp);
}

TEST(VectorTriple, MultiplierTables) {
  // Entries: at lower with F > 0, at lower with F < 0, at upper with F < 0,
  // at upper with F > 0, interior, fixed (l = u) with F > 0 and with F < 0.
  MCP *mcp = McpWithBounds({0, 0, 0, 0, 0, 1, 1}, {2, 2, 2, 2, 2, 1, 1});
  Evaluation *e = Evaluation_Create(7, 1);
  Set(Evaluation_GetF(e), {4, -4, -5, 5, 6, 7, -7});
  VectorTriple *t = Make({{0, 0, 2, 2, 1, 1, 1}, {9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9}});
  VectorTriple_MultipliersFromF(t, mcp, e);
  EXPECT_EQ(Values(t->lower), (std::vector<double>{4, 0, 0, 0, 0, 7, 0}));
  EXPECT_EQ(Values(t->upper), (std::vector<double>{0, 0, 5, 0, 0, 0, 7}));
  // Statuses: 3 at lower, 3, 4 at upper, 4, 1 basic, 5 fixed, 5.
  IDenseVector *status = MakeIntVector({3, 3, 4, 4, 1, 5, 5});
  VectorTriple_MultipliersFromBasis(t, mcp, e, status);
  EXPECT_EQ(Values(t->lower), (std::vector<double>{4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Values(t->upper), (std::vector<double>{0, 0, 5, 0, 0, 0, 0}));
  IDenseVector_Destroy(status);
  VectorTriple_Destroy(t);
  Evaluation_Destroy(e);
  MCP_Destroy(mcp);
}

TEST(VectorTriple, DistancesSizeAndClone) {
  tolmir_test::CountingMemory memory;
  {
    VectorTriple *a = Make({{1, 2}, {0.5, 0}, {0, 1}});
    VectorTriple *b = Make({{1, 0}, {0, 0}, {0, 0}});
    // (x - lower + upper): a (0.5, 3), b (1, 0).
    EXPECT_DOUBLE_EQ(VectorTriple_Distance(a, b), std::sqrt(0.25 + 9.0));
    EXPECT_DOUBLE_EQ(VectorTriple_DistanceX(a, b), 2.0);

    VectorTriple *c = VectorTriple_Create(1);
    VectorTriple_Clone(c, a);  // grows the destination first
    EXPECT_EQ(c->size, 2);
    EXPECT_GE(c->capacity, 2);
    EXPECT_EQ(Values(c->upper), (std::vector<double>{0, 1}));
    a->x->data[0] = 42;  // deep copy
    EXPECT_EQ(VectorTriple_GetX(c)->data[0], 1.0);
    EXPECT_EQ(VectorTriple_GetLower(c), c->lower);
    EXPECT_EQ(VectorTriple_GetUpper(c), c->upper);
    VectorTriple_Clone(c, c);

    VectorTriple_Size(c, 1);  // never shrinks
    EXPECT_EQ(c->capacity, 2);
    EXPECT_EQ(c->x->capacity, 2);
    VectorTriple_Size(c, 10);
    EXPECT_EQ(c->capacity, 10);
    EXPECT_EQ(c->lower->capacity, 10);
    VectorTriple_SetSize(c, 7);
    EXPECT_EQ(c->upper->size, 7);

    EXPECT_EQ(VectorTriple_Reference(c), 2);
    VectorTriple_Destroy(c);
    EXPECT_EQ(c->refcount, 1);
    for (VectorTriple *p : {a, b, c}) VectorTriple_Destroy(p);
    VectorTriple_Destroy(nullptr);
  }
  EXPECT_EQ(memory.blocksLive(), 0);
}

}  // namespace
