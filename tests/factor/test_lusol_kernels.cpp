// The helpers of the sparse LU kernels on hand-made inputs: compression of a
// file, the count-ordered lists, cyclic shifts, column tops, the dense
// factorization with negligible columns, and the rank check without kept
// factors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "factor/test_lusol_support.h"

namespace {

// A file of four entries (1-based positions): entry 1 at 1..2; position 3
// free; entry 2 at 4..6 with its middle element deleted (index 0); entry 3
// of length 0; entry 4 of negative length (its positions already freed).
TEST(LusolCompression, SqueezesFreePositionsAndKeepsOrder) {
  int n = 4, reals = 1, ltop = 10, lena = 12;
  int luparm[LUSOL_LUPARM_LENGTH] = {0};
  std::vector<double> a = {1, 2, 0, 4, 5, 6, 0, 0, 9, 10, 0, 0};
  std::vector<int> ind = {11, 12, 0, 21, 0, 23, 0, 0, 0, 0, 0, 0};
  std::vector<int> len = {2, 3, 0, -2};
  std::vector<int> loc = {1, 4, 8, 9};
  lu1rec(&n, &reals, luparm, &ltop, &lena, a.data(), ind.data(), len.data(), loc.data());
  EXPECT_EQ(luparm[LUSOL_IP_NCP - 1], 1);
  // Entry 1 at 1..2, entry 2 at 3..4, entry 3 one free position at 5; entry
  // 4 is left out.
  EXPECT_EQ(ltop, 5);
  EXPECT_EQ(loc[0], 1);
  EXPECT_EQ(len[0], 2);
  EXPECT_EQ(loc[1], 3);
  EXPECT_EQ(len[1], 2);
  EXPECT_EQ(loc[2], 5);
  EXPECT_EQ(len[2], 0);
  EXPECT_EQ(len[3], -2);
  EXPECT_EQ(std::vector<int>(ind.begin(), ind.begin() + 5), (std::vector<int>{11, 12, 21, 23, 0}));
  EXPECT_EQ(std::vector<double>(a.begin(), a.begin() + 4), (std::vector<double>{1, 2, 4, 6}));
  // The marker after the file names the entry that now ends it.
  EXPECT_EQ(ind[5], 3);
}

TEST(LusolCompression, DeletedTailShortensTheFile) {
  // Entries 1 (1..2) and 2 (3..4); entry 2 lost both elements (length 0),
  // so the file ends after entry 1 plus one free position for entry 2.
  int n = 2, reals = 0, ltop = 4, lena = 6;
  int luparm[LUSOL_LUPARM_LENGTH] = {0};
  std::vector<double> a(6, 0.0);
  std::vector<int> ind = {5, 6, 0, 0, 0, 0};
  std::vector<int> len = {2, 0}, loc = {1, 3};
  lu1rec(&n, &reals, luparm, &ltop, &lena, a.data(), ind.data(), len.data(), loc.data());
  EXPECT_EQ(ltop, 3);
  EXPECT_EQ(loc[1], 3);
  EXPECT_EQ(ind[2], 0);
  EXPECT_EQ(ind[3], 2);
  // Without empty entries the last entry ends the file.
  int n1 = 1;
  ltop = 4;
  std::vector<int> ind1 = {0, 7, 0, 8, 0, 0}, len1 = {2}, loc1 = {2};
  ind1[2] = 0;
  len1[0] = 3;  // positions 2..4 with a free position at 3
  lu1rec(&n1, &reals, luparm, &ltop, &lena, a.data(), ind1.data(), len1.data(), loc1.data());
  EXPECT_EQ(ltop, 2);
  EXPECT_EQ(loc1[0], 1);
  EXPECT_EQ(len1[0], 2);
  EXPECT_EQ(ind1[2], 1);
  EXPECT_EQ(luparm[LUSOL_IP_NCP - 1], 2);
}

TEST(LusolLists, CountOrderedListAndMoves) {
  // Lengths of 6 items in classes 0..3.
  int m = 6, n = 3;
  std::vector<int> len = {2, 0, 1, 3, 1, 0};
  std::vector<int> iperm(6), loc(3), inv(6), num(3);
  lu1pq1(&m, &n, len.data(), iperm.data(), loc.data(), inv.data(), num.data());
  EXPECT_EQ(iperm, (std::vector<int>{2, 6, 3, 5, 1, 4}));
  EXPECT_EQ(loc, (std::vector<int>{3, 5, 6}));
  for (int l = 1; l <= 6; l++) EXPECT_EQ(inv[iperm[l - 1] - 1], l);

  // Item 3 grows from 1 to 3, item 4 shrinks from 3 to 0, item 1 unchanged.
  std::vector<int> ind = {3, 4, 1}, lenold = {1, 3, 2};
  len[2] = 3;
  len[3] = 0;
  int nzpiv = 3, nzchng = 0;
  lu1pq2(&nzpiv, &nzchng, ind.data(), lenold.data(), len.data(), loc.data(), iperm.data(),
         inv.data());
  EXPECT_EQ(nzchng, 2 - 3);
  EXPECT_EQ(ind, (std::vector<int>{0, 0, 0}));
  for (int l = 1; l <= 6; l++) EXPECT_EQ(inv[iperm[l - 1] - 1], l);
  // Classes are consistent with the new lengths.
  for (int l = 1; l <= 6; l++) {
    const int item = iperm[l - 1];
    const int nz = len[item - 1];
    const int first = nz == 0 ? 1 : loc[nz - 1];
    const int last = nz == 0 ? loc[0] - 1 : (nz < 3 ? loc[nz] - 1 : 6);
    EXPECT_GE(l, first) << item;
    EXPECT_LE(l, last) << item;
  }
}

TEST(LusolLists, AllLengthsZero) {
  int m = 4, n = 3;
  std::vector<int> len(4, 0), iperm(4), loc(3), inv(4), num(3);
  lu1pq1(&m, &n, len.data(), iperm.data(), loc.data(), inv.data(), num.data());
  EXPECT_EQ(iperm, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(loc, (std::vector<int>{5, 5, 5}));
}

TEST(LusolLists, EqualLengthsOnlyClearTheItems) {
  std::vector<int> iperm = {2, 1, 3}, inv = {2, 1, 3}, loc = {2, 3}, len = {1, 0, 2};
  std::vector<int> ind = {1, 3}, lenold = {1, 2};
  int nzpiv = 2, nzchng = 5;
  lu1pq2(&nzpiv, &nzchng, ind.data(), lenold.data(), len.data(), loc.data(), iperm.data(),
         inv.data());
  EXPECT_EQ(nzchng, 5);
  EXPECT_EQ(ind, (std::vector<int>{0, 0}));
  EXPECT_EQ(iperm, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(loc, (std::vector<int>{2, 3}));
}

TEST(LusolLists, EmptyItemsMoveToTheEnd) {
  int n = 6, nrank = -1;
  std::vector<int> len = {0, 4, -1, 0, 2, 7}, iperm = {4, 2, 1, 6, 3, 5}, iw(6);
  lu1pq3(&n, len.data(), iperm.data(), iw.data(), &nrank);
  EXPECT_EQ(nrank, 4);
  EXPECT_EQ(iperm, (std::vector<int>{2, 6, 3, 5, 4, 1}));
}

TEST(LusolLists, CyclicShift) {
  std::vector<int> p = {1, 2, 3, 4, 5};
  int k1 = 2, k2 = 4;
  lu7cyc(&k1, &k2, p.data());
  EXPECT_EQ(p, (std::vector<int>{1, 3, 4, 2, 5}));
  k1 = 4;
  k2 = 4;
  lu7cyc(&k1, &k2, p.data());
  EXPECT_EQ(p, (std::vector<int>{1, 3, 4, 2, 5}));
}

TEST(LusolColumnTops, LargestFirstAndTheFirstOfEqualMaxima) {
  // Column 1 at 1..3, column 2 at 4..6, column 3 empty.
  std::vector<double> a = {1.0, -3.0, 3.0, 2.0, 1.0, -2.0};
  std::vector<int> indc = {7, 8, 9, 4, 5, 6};
  std::vector<int> lenc = {3, 3, 0}, locc = {1, 4, 6}, q = {1, 2, 3};
  int k1 = 1, k2 = 3;
  lu1mxc(&k1, &k2, q.data(), a.data(), indc.data(), lenc.data(), locc.data());
  EXPECT_EQ(a, (std::vector<double>{-3.0, 1.0, 3.0, 2.0, 1.0, -2.0}));
  EXPECT_EQ(indc, (std::vector<int>{8, 7, 9, 4, 5, 6}));
  double aijmax = -1.0;
  int imax = 0, jmax = 0;
  k2 = 2;
  lu2max(&k1, &k2, q.data(), a.data(), indc.data(), locc.data(), &aijmax, &imax, &jmax);
  EXPECT_EQ(aijmax, 3.0);
  EXPECT_EQ(imax, 8);
  EXPECT_EQ(jmax, 1);
  // k1 > k2 returns nothing.
  k1 = 3;
  k2 = 2;
  aijmax = -7.0;
  lu2max(&k1, &k2, q.data(), a.data(), indc.data(), locc.data(), &aijmax, &imax, &jmax);
  EXPECT_EQ(aijmax, -7.0);
}

TEST(LusolDense, NegligibleColumnGoesLastAndRowsKeepTheirPlace) {
  // 4 by 3, column-major; column 2 is zero.
  std::vector<double> d = {2, 1, 0, 4, 0, 0, 0, 0, 1, 3, 5, 1};
  int lda = 4, m = 4, n = 3, nsing = -1;
  double small = 1e-13;
  std::vector<int> ipvt(4), iq = {10, 20, 30};
  const std::vector<double> d0 = d;
  lu1DPP(d.data(), &lda, &m, &n, &small, &nsing, ipvt.data(), iq.data());
  EXPECT_EQ(nsing, 1);
  EXPECT_EQ(iq, (std::vector<int>{10, 30, 20}));
  // Two pivots, then the rows without a pivot keep their place.
  EXPECT_EQ(ipvt[2], 3);
  EXPECT_EQ(ipvt[3], 4);
  // The first pivot is the largest of column 1 (row 4).
  EXPECT_EQ(ipvt[0], 4);
  // Reconstruct: apply the multipliers and interchanges to the original
  // columns 1 and 3 and compare with the upper triangle.
  auto D = [&](const std::vector<double> &x, int i, int j) { return x[(j - 1) * 4 + i - 1]; };
  std::vector<std::vector<double>> cols = {{2, 1, 0, 4}, {1, 3, 5, 1}};
  for (int k = 1; k <= 2; k++) {
    for (auto &c : cols) {
      std::swap(c[k - 1], c[ipvt[k - 1] - 1]);
      for (int i = k + 1; i <= 4; i++) c[i - 1] += D(d, i, k) * c[k - 1];
    }
  }
  EXPECT_NEAR(cols[0][0], D(d, 1, 1), 1e-15);
  EXPECT_NEAR(cols[1][0], D(d, 1, 2), 1e-15);
  EXPECT_NEAR(cols[1][1], D(d, 2, 2), 1e-15);
  for (int i = 2; i <= 4; i++) EXPECT_NEAR(cols[0][i - 1], 0.0, 1e-15);
  for (int i = 3; i <= 4; i++) EXPECT_NEAR(cols[1][i - 1], 0.0, 1e-15);
  // The negligible column's rows were cleared below its last pivot row.
  for (int i = 3; i <= 4; i++) EXPECT_EQ(D(d, i, 3), 0.0);
}

TEST(LusolDense, WideBlockEndsAtTheLastRow) {
  // 2 by 3: two pivots, the third column stays unpivoted.
  std::vector<double> d = {1, 2, 3, 4, 5, 7};
  int lda = 2, m = 2, n = 3, nsing = -1;
  double small = 1e-13;
  std::vector<int> ipvt(2), iq = {1, 2, 3};
  lu1DPP(d.data(), &lda, &m, &n, &small, &nsing, ipvt.data(), iq.data());
  EXPECT_EQ(nsing, 0);
  EXPECT_EQ(iq, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ipvt[0], 2);
  EXPECT_EQ(ipvt[1], 2);
}

// The rank check without the full factors: a structurally dependent column
// is marked from its missing pivot.
TEST(LusolRankCheck, WithoutKeptFactors) {
  lusol_test::Matrix A = lusol_test::RandomSparse(30, 0.1, 91);
  A.cols[11].clear();
  lusol_test::Factorization F(30, 30, 6000);
  F.lu(LUSOL_IP_KEEPLU) = 0;
  EXPECT_EQ(F.factor(A), 1);
  EXPECT_EQ(F.lu(LUSOL_IP_NRANK), 29);
  EXPECT_EQ(F.lu(LUSOL_IP_NSING), 1);
  EXPECT_EQ(F.lu(LUSOL_IP_JSING), 12);
  EXPECT_LE(F.w[11], 0.0);
  // A diagonal below Utol1 is marked as well.
  lusol_test::Factorization G(30, 30, 6000);
  G.lu(LUSOL_IP_KEEPLU) = 0;
  G.pa(LUSOL_RP_UTOL1) = 1e6;
  EXPECT_EQ(G.factor(A), 1);
  EXPECT_EQ(G.lu(LUSOL_IP_NSING), 30);
}

}  // namespace
