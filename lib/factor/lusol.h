/* Sparse LU kernels: Markowitz factorization with threshold pivoting, solves
   with the factors, and Bartels-Golub column replacement.

   General contract of every kernel declared here
   -----------------------------------------------
   - Every argument is passed by address, scalars included (int is 32-bit,
     double is 64-bit IEEE).  Scalar inputs are read through their addresses,
     scalar outputs written through them.
   - Every stored index is 1-based.  An array argument points at its first
     element: the element the algorithms call x(l) is x[l - 1] in C.
   - Results come back in an int `inform` argument (copied into luparm(10)
     where stated).  The kernels never stop the program, never call the
     error service, never allocate and never print.
   - The only side exit is the interrupt check (Interrupt_CheckStatus) at
     the sites noted below: with an interrupt pending and a jump buffer
     registered it does not return, and the arrays are then in an
     intermediate state that must not be used without a new factorization.
     Without a buffer the kernels ignore the status and finish normally.
     The checks of the factorization (lu1fac: the elimination and the dense
     finish) also leave by the jump once the running solve's deadline has
     passed (Interrupt_CheckDeadline).
   - The caller owns every array and guarantees their lengths: lena for a,
     indc, indr; m for the row-sized and n for the column-sized arrays.

   Arrays (argument order after the two parameter vectors)
   -------------------------------------------------------
     a     double[lena] input values, then the factors L and U
     indc  int[lena]    input row indices; afterwards the row each element
                        of L modifies
     indr  int[lena]    input column indices; afterwards the column of each
                        element of U and the pivot row of each element of L
     ip    int[m]       row permutation: ip(k) is the row of pivot k
     iq    int[n]       column permutation: iq(k) is the column of pivot k
     lenc  int[n]       after factorization lenc(1:numL0) are the lengths of
                        the columns of the initial L, in pivot order
     lenr  int[m]       lenr(i) is the length of row i of U
     locc  int[n]       all zero between calls (the update kernels use it
                        as a marker and restore it)
     locr  int[m]       locr(i) is the start of row i of U
     iploc int[n], iqloc int[m], ipinv int[m], iqinv int[n]: work arrays of
                        the factorization, undefined on exit
     w     double[n]    after lu1fac: w(j) > 0 is the largest magnitude in
                        column j of U; w(j) <= 0 marks column j dependent
   The LUSOL basis method keeps indc, indr and a in one block of 16 bytes per
   element: indc = first lena ints, indr = next lena ints, a = lena doubles.

   Input of the factorization: entries l = 1..nelem as a(l), indc(l) = row,
   indr(l) = column, any order, no (row, column) pair twice.

   Layout of the factors (after lu1fac with keepLU = 1, kept by lu8rpc)
   ---------------------------------------------------------------------
   U by rows at the front of a / indr: row i = ip(k), k = 1..nrank, occupies
   locr(i) .. locr(i) + lenr(i) - 1, indr holding the column of each element;
   the first element of a non-empty row is its diagonal (column iq(k)).
   Positions up to lrow = luparm(25) form the row file; gaps have indr = 0
   (no position of the row file that no row owns holds a column index).
   Rows ip(k), k > nrank, are empty (lenr = 0); lenU counts the elements
   stored in the rows of U.
   L at the back: lenL = luparm(23) elements at lena - lenL + 1 .. lena, each
   an elementary row operation "row indc(l) += a(l) * row indr(l)".  The
   last lenL0 = luparm(21) of them are the initial L, numL0 = luparm(20)
   columns in pivot order: column 1 in the last lenc(1) positions, column 2
   in the lenc(2) positions below, and so on; one column shares its indr
   (the pivot row).  Elements added by updates lie below, newest lowest.
   The free space lies between lrow and lena - lenL.

   luparm (int[30], 1-based) and parmlu (double[30], 1-based): indexes
   below; LUSOL_LUPARM_LENGTH / LUSOL_PARMLU_LENGTH give the lengths.
*/
#ifndef TOLMIR_FACTOR_LUSOL_H
#define TOLMIR_FACTOR_LUSOL_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

#define LUSOL_LUPARM_LENGTH 30
#define LUSOL_PARMLU_LENGTH 30

/* 1-based indexes of luparm: luparm(LUSOL_IP_X) is luparm[LUSOL_IP_X - 1].
   in = read by the kernels, out = written by them.                        */
enum {
  LUSOL_IP_NOUT = 1,       /* -   print unit (never read)                  */
  LUSOL_IP_PRINTLEVEL = 2, /* -   print level (never read)                 */
  LUSOL_IP_MAXCOL = 3,     /* in  Markowitz search: columns searched; rows
                                  searched = maxcol - 1                     */
  LUSOL_IP_PIVOTTYPE = 6,  /* in  0 threshold partial pivoting (TPP),
                                  other: threshold complete pivoting (TCP)  */
  LUSOL_IP_KEEPLU = 8,     /* in  nonzero keep L and U; 0 keep only the
                                  permutations and the diagonal of U        */
  LUSOL_IP_INFORM = 10,    /* out return code of the last kernel           */
  LUSOL_IP_NSING = 11,     /* out number of columns judged dependent       */
  LUSOL_IP_JSING = 12,     /* out the last of them                         */
  LUSOL_IP_MINLEN = 13,    /* out minimum recommended lena                 */
  LUSOL_IP_NUPDAT = 15,    /* out updates since the factorization          */
  LUSOL_IP_NRANK = 16,     /* i/o rank of U                                */
  LUSOL_IP_NDENS1 = 17,    /* out columns left at density dens1            */
  LUSOL_IP_NDENS2 = 18,    /* out columns left at dens2 / the dense finish */
  LUSOL_IP_JUMIN = 19,     /* out column of the smallest diagonal of U     */
  LUSOL_IP_NUML0 = 20,     /* out columns in the initial L                 */
  LUSOL_IP_LENL0 = 21,     /* out elements in the initial L                */
  LUSOL_IP_LENU0 = 22,     /* out elements in the initial U                */
  LUSOL_IP_LENL = 23,      /* i/o elements in the current L                */
  LUSOL_IP_LENU = 24,      /* i/o elements in the current U                */
  LUSOL_IP_LROW = 25,      /* i/o end of the row file of U                 */
  LUSOL_IP_NCP = 26,       /* out compressions of the files                */
  LUSOL_IP_MERSUM = 27,    /* out sum of the Markowitz counts              */
  LUSOL_IP_NUTRI = 28,     /* out pivots of the triangular phase for U     */
  LUSOL_IP_NLTRI = 29      /* out pivots of the triangular phase for L     */
};

/* 1-based indexes of parmlu: parmlu(LUSOL_RP_X) is parmlu[LUSOL_RP_X - 1]. */
enum {
  LUSOL_RP_LTOL1 = 1,  /* in  largest multiplier in L while factoring
                              (values below 1.0001 are raised to it)       */
  LUSOL_RP_LTOL2 = 2,  /* in  largest multiplier during updates           */
  LUSOL_RP_SMALL = 3,  /* in  values with magnitude <= small are zero     */
  LUSOL_RP_UTOL1 = 4,  /* in  absolute tolerance for small diagonals of U */
  LUSOL_RP_UTOL2 = 5,  /* in  relative tolerance for small diagonals of U */
  LUSOL_RP_USPACE = 6, /* in  waste allowed before a compression (3.0)    */
  LUSOL_RP_DENS1 = 7,  /* in  density ending the row search (0.3)         */
  LUSOL_RP_DENS2 = 8,  /* in  density starting the dense phase (0.5)      */
  LUSOL_RP_AMAX = 10,  /* out largest magnitude in A                      */
  LUSOL_RP_LMAX = 11,  /* out largest multiplier in L                     */
  LUSOL_RP_UMAX = 12,  /* out largest magnitude in U                      */
  LUSOL_RP_DUMAX = 13, /* out largest diagonal magnitude of U             */
  LUSOL_RP_DUMIN = 14, /* out smallest diagonal magnitude of U (0: none)  */
  LUSOL_RP_AKMAX = 15, /* out largest magnitude in the active submatrix
                              (complete pivoting only)                     */
  LUSOL_RP_GROWTH = 16,/* out Umax/(Amax+1e-20) (TPP), Akmax/(..) (TCP)   */
  LUSOL_RP_UWRITTEN = 17, /* out largest magnitude the last lu8rpc wrote
                              into U (new and changed elements; moves do
                              not count), raised by lu7add, lu7elm and
                              lu7for; 0 when it wrote none                */
  LUSOL_RP_RESID = 20  /* out residual of the last solve with U or U'     */
};

/* Return codes (inform); the meaning depends on the kernel:
     lu1fac  0 factored, no dependent column; 1 factored, U singular
             (nsing > 0); 3 an index outside 1..m / 1..n; 4 a (row, column)
             pair twice; 7 lena too small (luparm(13) holds an estimate of
             what is needed); 8 internal failure.
     lu6sol  0 solved; 1 U rank-deficient and the U / U' solve left the
             residual parmlu(20) > 0 (the solution is still returned).
     lu8rpc  -1 rank fell by 1; 0 rank unchanged; 1 rank rose by 1;
             2 update judged unstable; 7 not enough storage (factors
             unusable); 8 jrep outside 1..n (nothing changed).          */
enum {
  LUSOL_INFORM_RANKLOSS = -1,
  LUSOL_INFORM_OK = 0,
  LUSOL_INFORM_SINGULAR = 1, /* lu1fac, lu6sol; rank rose in lu8rpc */
  LUSOL_INFORM_UNSTABLE = 2,
  LUSOL_INFORM_BADINDEX = 3,
  LUSOL_INFORM_DUPLICATE = 4,
  LUSOL_INFORM_NOSTORAGE = 7,
  LUSOL_INFORM_FAILURE = 8   /* lu1fac internal failure; lu8rpc bad jrep */
};

/* ---------------------------------------------------------------------
   Main entry points (the external argument lists).
   --------------------------------------------------------------------- */

/* Factors the m by n matrix given by the nelem triplets (a, indc, indr) as
   A = L U with row and column permutations ip, iq.  Reads luparm(3, 6, 8)
   and parmlu(1-8); writes the factors, w, inform and the output entries of
   both parameter vectors (luparm(15) = 0, luparm(26) counts the
   compressions of this call).  nelem holds its input value on exit; iploc,
   iqloc, ipinv, iqinv are undefined on exit.  inform: 0, 1, 3, 4, 7, 8 as
   above; after 3, 4, 7, 8 the arrays hold nothing usable.  Interrupt checks
   inside the elimination and the dense finish.                          */
void lu1fac(int *m, int *n, int *nelem, int *lena, int *luparm, double *parmlu,
            double *a, int *indc, int *indr, int *ip, int *iq, int *lenc,
            int *lenr, int *locc, int *locr, int *iploc, int *iqloc,
            int *ipinv, int *iqinv, double *w, int *inform);

/* Solves with the factors kept by lu1fac / lu8rpc; v is double[m], w is
   double[n] (different arrays for modes 3 to 6):
     mode 1  L v = v          v overwritten with the solution
     mode 2  L' v = v         v overwritten with the solution
     mode 3  U w = v          v unchanged, w the solution
     mode 4  U' v = w         v the solution, w destroyed
     mode 5  A w = v          v left holding L^-1 v, w the solution
     mode 6  A' v = w         v the solution, w destroyed
   Other modes do nothing (inform 0).  Reads luparm(16, 20, 21, 23) and
   parmlu(3); locc is not used (may be null).  Writes inform,
   luparm(10) = inform and parmlu(20) = resid (0 for modes 1 and 2).
   One interrupt check, on entry.                                         */
void lu6sol(int *mode, int *m, int *n, double *v, double *w, int *lena,
            int *luparm, double *parmlu, double *a, int *indc, int *indr,
            int *ip, int *iq, int *lenc, int *lenr, int *locc, int *locr,
            int *inform);

/* Replaces column jrep of A by a new column and updates the factors.
     mode1 0: the old column is taken as zero; 1: it need not be zero.
     mode2 0: the new column is zero (v unused); 1: v holds the new column
           and is transformed to L^-1 v; 2: v already holds L^-1 times the
           new column (what lu6sol mode 5 leaves in v).
   w is not used (may be null).  locc must be all zero on entry and is all
   zero again on every exit other than 7.  Outputs: inform (-1, 0, 1, 2, 7,
   8), diag (the last diagonal examined, 0 if none), vnorm (sum of the
   magnitudes of the new column within U), parmlu(17) (the largest
   magnitude written into U, set on every exit).  Reads luparm(16, 23, 24, 25)
   and parmlu(2-6); on every exit writes luparm(10) = inform, luparm(15)
   += 1, luparm(16) = nrank, luparm(23) = lenL, luparm(24) = lenU,
   luparm(25) = lrow.  vnorm includes a pivot made below the old rank; a
   factorization of full column rank (nrank = n < m) keeps its rank (the
   new pivot row takes the place of the replaced column's row).
   Interrupt checks on entry, in the L solve (mode2 1) and in the forward
   sweep.                                                                */
void lu8rpc(int *mode1, int *mode2, int *m, int *n, int *jrep, double *v,
            double *w, int *lena, int *luparm, double *parmlu, double *a,
            int *indc, int *indr, int *ip, int *iq, int *lenc, int *lenr,
            int *locc, int *locr, int *inform, double *diag, double *vnorm);

/* ---------------------------------------------------------------------
   Internal kernels, declared for the tests; same conventions.
   --------------------------------------------------------------------- */

/* Storage and lists (lusol_factor.cpp). */

/* Compresses one file of the arrays into positions 1..ltop: the column
   file (ind = indc, len = lenc, loc = locc, n = columns) or the row file
   (ind = indr, len = lenr, loc = locr, n = rows).  reals nonzero: a moves
   with ind.  Entries of negative length are left out.  On exit ltop is the
   new end and ind(ltop + 1) the entry now ending the file; an entry of
   length 0 gets one free position at the end; luparm(26) += 1.  Requires
   ltop + 1 <= lena after the compression (callers check the room).      */
void lu1rec(int *n, int *reals, int *luparm, int *ltop, int *lena, double *a,
            int *ind, int *len, int *loc);

/* Count-ordered list: iperm(1..m) holds 1..m ordered by len (0 first),
   loc(nz) the start of class nz (nz = 1..n), inv the inverse of iperm;
   num[n] is work.                                                      */
void lu1pq1(int *m, int *n, int *len, int *iperm, int *loc, int *inv,
            int *num);

/* Moves each item ind(k), k = 1..nzpiv, from class lenold(k) to class
   lennew(ind(k)); clears ind(k); nzchng returns the total length change. */
void lu1pq2(int *nzpiv, int *nzchng, int *ind, int *lenold, int *lennew,
            int *loc, int *perm, int *inv);

/* Moves the items of iperm(1..n) with len = 0 to the end, keeping the order
   of both groups; nrank returns the count of the others; iw[n] is work.  */
void lu1pq3(int *n, int *len, int *iperm, int *iw, int *nrank);

/* Rank check after the factorization (mode 1, not examined): marks in w the
   columns with small diagonals of U, writes luparm(10, 11, 12, 19) and
   parmlu(13, 14), with keepLU also parmlu(11, 12).  inform 0 or 1.     */
void lu6chk(int *mode, int *m, int *n, double *w, int *lena, int *luparm,
            double *parmlu, double *a, int *indc, int *indr, int *ip, int *iq,
            int *lenc, int *lenr, int *locc, int *locr, int *inform);

/* Elimination (lusol_elimination.cpp); called by lu1fac after the input has been
   sorted into the column and row files and the lists built.  inform 0, 7
   or 8.                                                                 */
void lu1fad(int *m, int *n, int *nelem, int *lena, int *luparm,
            double *parmlu, double *a, int *indc, int *indr, int *ip, int *iq,
            int *lenc, int *lenr, int *locc, int *locr, int *iploc,
            int *iqloc, int *ipinv, int *iqinv, double *w, int *inform,
            int *lenL, int *lenU, int *minlen, int *mersum, int *nUtri,
            int *nLtri, int *ndens1, int *ndens2, int *nrank, double *Lmax,
            double *Umax, double *DUmax, double *DUmin, double *Akmax);

/* Pivot search helpers (lusol_pivot.cpp). */

/* Markowitz search; tcp nonzero: complete pivoting with threshold aijtol.
   Returns ibest, jbest (0 if none) and mbest (-1 if none).              */
void lu1mar(int *m, int *n, int *lena, int *maxmn, int *tcp, double *aijtol,
            double *Ltol, int *maxcol, int *maxrow, int *ibest, int *jbest,
            int *mbest, double *a, int *indc, int *indr, int *ip, int *iq,
            int *lenc, int *lenr, int *locc, int *locr, int *iploc,
            int *iqloc);
/* Moves the largest element of each column q(k1..k2) to the column top.  */
void lu1mxc(int *k1, int *k2, int *q, double *a, int *indc, int *lenc,
            int *locc);
/* Largest column top over q(k1..k2): aijmax, its row imax and column jmax
   (unchanged when k1 > k2).                                             */
void lu2max(int *k1, int *k2, int *q, double *a, int *indc, int *locc,
            double *aijmax, int *imax, int *jmax);
/* w(1:n) = 0, then w(j) = 1 for every unit column of length 1.           */
void lu1slk(int *m, int *n, int *lena, int *iq, int *iqloc, double *a,
            int *locc, double *w);

/* Dense finish (lusol_dense.cpp). */

/* Factors the remaining mleft by nleft block densely (d = a + lD - 1) and
   stacks its factors like the sparse steps; ipvt is work of length m.   */
void lu1ful(int *m, int *n, int *lena, int *lenD, int *lu1, int *mleft,
            int *nleft, int *nrank, int *nrowu, int *lenL, int *lenU,
            int *nsing, int *keepLU, double *small, double *a, double *d,
            int *indc, int *indr, int *ip, int *iq, int *lenc, int *lenr,
            int *locc, int *ipinv, int *ipvt);
/* LU with row interchanges of the column-major m by n array d (leading
   dimension lda), negligible columns interchanged to the end (applied to
   iq(1..n)); ipvt(1..m) the pivot rows, nsing the negligible columns.   */
void lu1DPP(double *d, int *lda, int *m, int *n, double *small, int *nsing,
            int *ipvt, int *iq);

/* Update helpers (lusol_replace.cpp; lu7for in lusol_sweep.cpp).  lu7add,
   lu7elm and lu7for raise parmlu(17) to the largest magnitude they write
   into U.                                                               */

/* Deletes the elements of column jzap from rows ip(1..nrank) of U and
   returns kzap with iq(kzap) = jzap; lenU and lrow follow.              */
void lu7zap(int *m, int *n, int *jzap, int *kzap, int *lena, int *lenU,
            int *lrow, int *nrank, double *a, int *indr, int *ip, int *iq,
            int *lenr, int *locr);
/* Inserts v(ip(k)), k = 1..nrank, with magnitude > small as column jadd of
   U; klast the last such k (0 if none), vnorm the sum of their
   magnitudes; inform 0 or 7.                                            */
void lu7add(int *m, int *n, int *jadd, double *v, int *lena, int *luparm,
            double *parmlu, int *lenL, int *lenU, int *lrow, int *nrank,
            double *a, int *indr, int *ip, int *lenr, int *locr, int *inform,
            int *klast, double *vnorm);
/* With m > nrank: eliminates v(ip(nrank+1..m)) into L with their largest
   as pivot (moved to ip(nrank + 1), diag its value) and, when jelm > 0,
   a new row of U holding it in column jelm; inform 0 (nothing there),
   1 (pivot made) or 7.                                                  */
void lu7elm(int *m, int *n, int *jelm, double *v, int *lena, int *luparm,
            double *parmlu, int *lenL, int *lenU, int *lrow, int *nrank,
            double *a, int *indc, int *indr, int *ip, int *iq, int *lenr,
            int *locc, int *locr, int *inform, double *diag);
/* If kfirst < klast: perm(kfirst) moves to klast, the others one forward. */
void lu7cyc(int *kfirst, int *klast, int *perm);
/* Gives position nrank the column of the largest element of row
   ip(nrank) (moved to the front; diag its value); inform 0, or -1 when
   that element is at most Utol1 or lies in column jsing (nrank falls by
   1 and the row is emptied).                                            */
void lu7rnk(int *m, int *n, int *jsing, int *lena, int *luparm,
            double *parmlu, int *lenL, int *lenU, int *lrow, int *nrank,
            double *a, int *indc, int *indr, int *ip, int *iq, int *lenr,
            int *locc, int *locr, int *inform, double *diag);
/* Forward sweep: eliminates the spike in row ip(klast) with the rows
   ip(kfirst..klast-1); inform 0 (diagonal present), 1 (none), 7.        */
void lu7for(int *m, int *n, int *kfirst, int *klast, int *lena, int *luparm,
            double *parmlu, int *lenL, int *lenU, int *lrow, double *a,
            int *indc, int *indr, int *ip, int *iq, int *lenr, int *locc,
            int *locr, int *inform, double *diag);

TOLMIR_END_C

#endif
