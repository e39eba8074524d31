// Conductivity temperature compensation: linear coefficients, the ISO 7888
// natural-water factors, a factor table for six methods and two model
// calculations for ultrapure water with an acid (cation) or ammonia.
#include "measure/tcomp.h"

#include <cmath>

#include "measure/meas.h"

// Factor table, row i = -50 + 5 * i degC; columns by method:
//  0 Standard (neutral salt, NaCl; ASTM D1125 / IEC 60746-3 ultrapure water
//    with a neutral salt impurity): f = kappa_NaCl(25) / kappa_NaCl(T) of a
//    dilute NaCl solution; p = kw(25) - f * kw(T), the pure-water term, kw the
//    intrinsic conductivity of water (0.055 uS/cm at 25 degC, Light 1984 /
//    Light et al. 2005). Reference rows -50, 0, 25, 50, 100, 200 and 75 (where
//    column 5 is the identity: f(75) = 1 / 2.201576). Other rows: f from a
//    cubic spline of ln f through the reference rows (within 1.5 % of the
//    published limiting conductance of NaCl, 0..100 degC); kw(T) for 0..200
//    degC from the water model below (ionic product W, limiting conductances
//    of H+ and OH- H and X: kw = sqrt(W) * (H + X) / 1000) scaled smoothly
//    through the reference rows, below 0 degC a spline of ln kw.
//  1 Glycol1, 2 Glycol.5: f of column 0; p of the glycol solvent, zero at
//    25 degC and constant below 0 degC as the reference rows show; between
//    the reference rows p = -(T - 25)^2 * g(T), ln g a cubic spline.
//  3 Alcohol: p = 0; f = 2.5922 up to 0 degC and 0.3553 from 60 degC on;
//    between, monotone cubic interpolation of ln f through 0, 25, 50, 60.
//  4 Light 84 (pure-water data of Light 1984): column 0 with the pure-water
//    term 1.88e-10 S/cm lower in every row, as the reference rows show.
//  5 Std 75 degC: column 0 referred to 75 degC: f = 2.201576 * f0,
//    p = 2.818458e-7 + 2.201576 * p0 (f = 1, p = 0 at 75 degC).
const TcompCell tcomp_table[TC_ROWS][TC_COLUMNS] = {
    {{21.053553f, 4.14339e-08f}, {21.053553f, -2.51563e-09f}, {21.053553f, -9.69703e-09f}, {2.5922f, 0.0f}, {21.053553f, 4.12459e-08f}, {46.351006f, 3.730657e-07f}},  //  -50
    {{15.952006f, 4.147185e-08f}, {15.952006f, -2.51563e-09f}, {15.952006f, -9.69703e-09f}, {2.5922f, 0.0f}, {15.952006f, 4.128385e-08f}, {35.119554f, 3.731492e-07f}},  //  -45
    {{12.113274f, 4.146818e-08f}, {12.113274f, -2.51563e-09f}, {12.113274f, -9.69703e-09f}, {2.5922f, 0.0f}, {12.113274f, 4.128018e-08f}, {26.668293f, 3.731411e-07f}},  //  -40
    {{9.2389025f, 4.138109e-08f}, {9.2389025f, -2.51563e-09f}, {9.2389025f, -9.69703e-09f}, {2.5922f, 0.0f}, {9.2389025f, 4.119309e-08f}, {20.340146f, 3.729494e-07f}},  //  -35
    {{7.0932973f, 4.116652e-08f}, {7.0932973f, -2.51563e-09f}, {7.0932973f, -9.69703e-09f}, {2.5922f, 0.0f}, {7.0932973f, 4.097852e-08f}, {15.616433f, 3.72477e-07f}},  //  -30
    {{5.4941585f, 4.077482e-08f}, {5.4941585f, -2.51563e-09f}, {5.4941585f, -9.69703e-09f}, {2.5922f, 0.0f}, {5.4941585f, 4.058682e-08f}, {12.095807f, 3.716147e-07f}},  //  -25
    {{4.3026474f, 4.01456e-08f}, {4.3026474f, -2.51563e-09f}, {4.3026474f, -9.69703e-09f}, {2.5922f, 0.0f}, {4.3026474f, 3.99576e-08f}, {9.4726052f, 3.702294e-07f}},  //  -20
    {{3.4143512f, 3.919995e-08f}, {3.4143512f, -2.51563e-09f}, {3.4143512f, -9.69703e-09f}, {2.5922f, 0.0f}, {3.4143512f, 3.901195e-08f}, {7.5169537f, 3.681475e-07f}},  //  -15
    {{2.7515335f, 3.782877e-08f}, {2.7515335f, -2.51563e-09f}, {2.7515335f, -9.69703e-09f}, {2.5922f, 0.0f}, {2.7515335f, 3.764077e-08f}, {6.0577101f, 3.651287e-07f}},  //  -10
    {{2.2567939f, 3.587425e-08f}, {2.2567939f, -2.51563e-09f}, {2.2567939f, -9.69703e-09f}, {2.5922f, 0.0f}, {2.2567939f, 3.568625e-08f}, {4.9685033f, 3.608257e-07f}},  //   -5
    {{1.88806f, 3.31e-08f}, {1.88806f, -2.51563e-09f}, {1.88806f, -9.69703e-09f}, {2.5922f, 0.0f}, {1.88806f, 3.2912e-08f}, {4.156708f, 3.54718e-07f}},  //    0
    {{1.6132182f, 2.834774e-08f}, {1.6132182f, -1.80181e-09f}, {1.6132182f, -6.127965e-09f}, {2.1058558f, 0.0f}, {1.6132182f, 2.815974e-08f}, {3.5516226f, 3.442555e-07f}},  //    5
    {{1.4042094f, 2.265865e-08f}, {1.4042094f, -1.132741e-09f}, {1.4042094f, -3.403108e-09f}, {1.7245209f, 0.0f}, {1.4042094f, 2.247065e-08f}, {3.0914738f, 3.317305e-07f}},  //   10
    {{1.2408818f, 1.602979e-08f}, {1.2408818f, -5.611521e-10f}, {1.2408818f, -1.492824e-09f}, {1.4244965f, 0.0f}, {1.2408818f, 1.584179e-08f}, {2.7318955f, 3.171366e-07f}},  //   15
    {{1.109397f, 8.46258e-09f}, {1.109397f, -1.557412e-10f}, {1.109397f, -3.681988e-10f}, {1.1876289f, 0.0f}, {1.109397f, 8.27458e-09f}, {2.4424219f, 3.004768e-07f}},  //   20
    {{1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, -1.88e-10f}, {2.201576f, 2.818458e-07f}},  //   25
    {{0.90617441f, -9.268506e-09f}, {0.90617441f, -1.886202e-10f}, {0.90617441f, -3.577347e-10f}, {0.8518717f, 0.0f}, {0.90617441f, -9.456506e-09f}, {1.9950118f, 2.614405e-07f}},  //   30
    {{0.82497549f, -1.932559e-08f}, {0.82497549f, -8.208869e-10f}, {0.82497549f, -1.408786e-09f}, {0.73310376f, 0.0f}, {0.82497549f, -1.951359e-08f}, {1.8162462f, 2.39299e-07f}},  //   35
    {{0.7544848f, -3.017721e-08f}, {0.7544848f, -1.990759e-09f}, {0.7544848f, -3.117645e-09f}, {0.63468417f, 0.0f}, {0.7544848f, -3.036521e-08f}, {1.6610556f, 2.154084e-07f}},  //   40
    {{0.69311113f, -4.182547e-08f}, {0.69311113f, -3.773839e-09f}, {0.69311113f, -5.445255e-09f}, {0.55047138f, 0.0f}, {0.69311113f, -4.201347e-08f}, {1.5259368f, 1.897639e-07f}},  //   45
    {{0.63953f, -5.427e-08f}, {0.63953f, -6.21215e-09f}, {0.63953f, -8.34846e-09f}, {0.4763f, 0.0f}, {0.63953f, -5.4458e-08f}, {1.407974f, 1.623663e-07f}},  //   50
    {{0.59262238f, -6.750747e-08f}, {0.59262238f, -9.307877e-09f}, {0.59262238f, -1.178259e-08f}, {0.41124344f, 0.0f}, {0.59262238f, -6.769547e-08f}, {1.3047032f, 1.33223e-07f}},  //   55
    {{0.55140457f, -8.152293e-08f}, {0.55140457f, -1.306812e-08f}, {0.55140457f, -1.571807e-08f}, {0.3553f, 0.0f}, {0.55140457f, -8.171093e-08f}, {1.2139591f, 1.023669e-07f}},  //   60
    {{0.51504438f, -9.629575e-08f}, {0.51504438f, -1.75365e-08f}, {0.51504438f, -2.014846e-08f}, {0.3553f, 0.0f}, {0.51504438f, -9.648375e-08f}, {1.1339093f, 6.98434e-08f}},  //   65
    {{0.48284497f, -1.11803e-07f}, {0.48284497f, -2.282052e-08f}, {0.48284497f, -2.509568e-08f}, {0.3553f, 0.0f}, {0.48284497f, -1.11991e-07f}, {1.0630199f, 3.570306e-08f}},  //   70
    {{0.45422007f, -1.2802e-07f}, {0.45422007f, -2.912758e-08f}, {0.45422007f, -3.061678e-08f}, {0.3553f, 0.0f}, {0.45422007f, -1.28208e-07f}, {1.0f, 0.0f}},  //   75
    {{0.4286714f, -1.449236e-07f}, {0.4286714f, -3.681243e-08f}, {0.4286714f, -3.681153e-08f}, {0.3553f, 0.0f}, {0.4286714f, -1.451116e-07f}, {0.94375266f, -3.721449e-08f}},  //   80
    {{0.40576563f, -1.625011e-07f}, {0.40576563f, -4.644847e-08f}, {0.40576563f, -4.38322e-08f}, {0.3553f, 0.0f}, {0.40576563f, -1.626891e-07f}, {0.89332387f, -7.591265e-08f}},  //   85
    {{0.38513127f, -1.807464e-07f}, {0.38513127f, -5.894478e-08f}, {0.38513127f, -5.189713e-08f}, {0.3553f, 0.0f}, {0.38513127f, -1.809344e-07f}, {0.84789576f, -1.160811e-07f}},  //   90
    {{0.36645049f, -1.996582e-07f}, {0.36645049f, -7.574758e-08f}, {0.36645049f, -6.131008e-08f}, {0.3553f, 0.0f}, {0.36645049f, -1.998462e-07f}, {0.8067686f, -1.577169e-07f}},  //   95
    {{0.34945f, -2.1924e-07f}, {0.34945f, -9.91992e-08f}, {0.34945f, -7.24888e-08f}, {0.3553f, 0.0f}, {0.34945f, -2.19428e-07f}, {0.769341f, -2.008278e-07f}},  //  100
    {{0.33390229f, -2.39501e-07f}, {0.33390229f, -1.330537e-07f}, {0.33390229f, -8.597841e-08f}, {0.3553f, 0.0f}, {0.33390229f, -2.39689e-07f}, {0.73511128f, -2.454339e-07f}},  //  105
    {{0.3196425f, -2.604592e-07f}, {0.3196425f, -1.828622e-07f}, {0.3196425f, -1.02384e-07f}, {0.3553f, 0.0f}, {0.3196425f, -2.606472e-07f}, {0.70371726f, -2.91575e-07f}},  //  110
    {{0.30653335f, -2.821392e-07f}, {0.30653335f, -2.573073e-07f}, {0.30653335f, -1.224385e-07f}, {0.3553f, 0.0f}, {0.30653335f, -2.823272e-07f}, {0.67485647f, -3.393051e-07f}},  //  115
    {{0.29445326f, -3.04571e-07f}, {0.29445326f, -3.703411e-07f}, {0.29445326f, -1.47063e-07f}, {0.3553f, 0.0f}, {0.29445326f, -3.04759e-07f}, {0.64826122f, -3.886904e-07f}},  //  120
    {{0.28329424f, -3.2779e-07f}, {0.28329424f, -5.446443e-07f}, {0.28329424f, -1.774166e-07f}, {0.3553f, 0.0f}, {0.28329424f, -3.27978e-07f}, {0.62369379f, -4.398087e-07f}},  //  125
    {{0.27296011f, -3.518357e-07f}, {0.27296011f, -8.174947e-07f}, {0.27296011f, -2.14959e-07f}, {0.3553f, 0.0f}, {0.27296011f, -3.520237e-07f}, {0.60094243f, -4.927473e-07f}},  //  130
    {{0.26336499f, -3.767515e-07f}, {0.26336499f, -1.25079e-06f}, {0.26336499f, -2.615296e-07f}, {0.3553f, 0.0f}, {0.26336499f, -3.769395e-07f}, {0.57981804f, -5.476013e-07f}},  //  135
    {{0.25443194f, -4.025827e-07f}, {0.25443194f, -1.948279e-06f}, {0.25443194f, -3.194443e-07f}, {0.3553f, 0.0f}, {0.25443194f, -4.027707e-07f}, {0.56015126f, -6.044707e-07f}},  //  140
    {{0.24609188f, -4.293754e-07f}, {0.24609188f, -3.085337e-06f}, {0.24609188f, -3.916175e-07f}, {0.3553f, 0.0f}, {0.24609188f, -4.295634e-07f}, {0.54178997f, -6.634568e-07f}},  //  145
    {{0.23828259f, -4.57174e-07f}, {0.23828259f, -4.960631e-06f}, {0.23828259f, -4.817104e-07f}, {0.3553f, 0.0f}, {0.23828259f, -4.57362e-07f}, {0.52459724f, -7.246576e-07f}},  //  150
    {{0.23094793f, -4.860187e-07f}, {0.23094793f, -8.086065e-06f}, {0.23094793f, -5.943139e-07f}, {0.3553f, 0.0f}, {0.23094793f, -4.862067e-07f}, {0.50844941f, -7.881613e-07f}},  //  155
    {{0.22403706f, -5.159416e-07f}, {0.22403706f, -1.334359e-05f}, {0.22403706f, -7.351685e-07f}, {0.3553f, 0.0f}, {0.22403706f, -5.161296e-07f}, {0.49323462f, -8.540388e-07f}},  //  160
    {{0.21750389f, -5.469628e-07f}, {0.21750389f, -2.225877e-05f}, {0.21750389f, -9.114292e-07f}, {0.3553f, 0.0f}, {0.21750389f, -5.471508e-07f}, {0.47885135f, -9.223343e-07f}},  //  165
    {{0.21130653f, -5.790845e-07f}, {0.21130653f, -3.747752e-05f}, {0.21130653f, -1.131978e-06f}, {0.3553f, 0.0f}, {0.21130653f, -5.792725e-07f}, {0.46520738f, -9.930527e-07f}},  //  170
    {{0.2054068f, -6.122848e-07f}, {0.2054068f, -6.359473e-05f}, {0.2054068f, -1.40779e-06f}, {0.3553f, 0.0f}, {0.2054068f, -6.124728e-07f}, {0.45221868f, -1.066146e-06f}},  //  175
    {{0.19976991f, -6.465093e-07f}, {0.19976991f, -0.0001085886f}, {0.19976991f, -1.752348e-06f}, {0.3553f, 0.0f}, {0.19976991f, -6.466973e-07f}, {0.43980864f, -1.141494e-06f}},  //  180
    {{0.19436409f, -6.816617e-07f}, {0.19436409f, -0.0001862882f}, {0.19436409f, -2.182112e-06f}, {0.3553f, 0.0f}, {0.19436409f, -6.818497e-07f}, {0.42790731f, -1.218884e-06f}},  //  185
    {{0.1891603f, -7.175918e-07f}, {0.1891603f, -0.0003205864f}, {0.1891603f, -2.717029e-06f}, {0.3553f, 0.0f}, {0.1891603f, -7.177798e-07f}, {0.41645077f, -1.297987e-06f}},  //  190
    {{0.18413201f, -7.54082e-07f}, {0.18413201f, -0.0005525584f}, {0.18413201f, -3.38106e-06f}, {0.3553f, 0.0f}, {0.18413201f, -7.5427e-07f}, {0.40538062f, -1.378323e-06f}},  //  195
    {{0.179255f, -7.9083e-07f}, {0.179255f, -0.000952347f}, {0.179255f, -4.20271e-06f}, {0.3553f, 0.0f}, {0.179255f, -7.91018e-07f}, {0.394644f, -1.459227e-06f}},  //  200
};

// ISO 7888 (EN 27888) temperature correction factors f25 for natural water,
// 0 to 35 degC in steps of 1 degC.
const float cond_nat_water_table[36] = {
    1.918f, 1.857f, 1.800f, 1.745f, 1.693f, 1.643f, 1.596f, 1.551f, 1.508f, 1.467f, 1.428f, 1.390f,
    1.354f, 1.320f, 1.287f, 1.256f, 1.225f, 1.196f, 1.168f, 1.141f, 1.116f, 1.091f, 1.067f, 1.044f,
    1.021f, 1.000f, 0.979f, 0.959f, 0.940f, 0.921f, 0.903f, 0.886f, 0.869f, 0.853f, 0.837f, 0.822f,
};

namespace {

// Natural-water polynomial used outside 0..35 degC, ascending powers of T.
const float nat_water_q[7] = {0.036689f, -0.0010204f, 2.5081e-05f, -5.3271e-07f,
                              8.0286e-09f, -6.5201e-11f, 2.0787e-13f};

// Water model, ascending powers of T (degC): ionic product of water (W),
// limiting conductances of H+ (H), OH- (X) and the acid anion (A), and the
// pK of ammonia (K).
const double model_w[7] = {1.1561089e-15, 1.1318482e-16, 5.2969933e-18, 1.3230161e-19,
                           1.0798414e-21, 3.6979868e-23, -1.5658486e-25};
const double model_h[6] = {225.04228, 5.0491605, -0.00022965357, -0.00013643055, 4.9647446e-07, 4.25222e-12};
const double model_x[6] = {118.35151, 3.0281765, 0.011607769, -0.00014898917, 6.478147e-07, 2.014006e-10};
const double model_a[6] = {41.052982, 1.2316835, 0.010244507, -0.00015944264, 1.8999451e-06, -8.616337e-09};
const double model_k[4] = {4.869, -0.0075833332, 0.0001186, -4.186667e-07};

// Conductivity at 25 degC from the acid excess d, ascending powers of d.
struct Cubic {
    double upper;  // the range ends here (inclusive except for the third)
    double k[4];
};
const Cubic cation_cubics[4] = {
    {3e-7, {5.5128663e-08, 0.15182360, 716789.875, -7.6683379e+11}},
    {1.2e-6, {3.4253329e-08, 0.347509, 74466.805, -2.4931496e+10}},
    {4e-6, {1.0561571e-08, 0.41857645, 1936.5688, -1.8778013e+08}},
    {0.0, {1.0723e-09, 0.42553994, 0.0, 0.0}},
};

// Conductivity at 25 degC from the ammonia content s, ascending powers of s.
struct Poly6 {
    double upper;  // inclusive
    double k[7];
};
const Poly6 ammonia_polys[7] = {
    {2.5e-7, {5.5161301e-08, -0.003736988, 743484.19, -8.9777059e+11, 0.0, 0.0, 0.0}},
    {7e-7, {4.3166359e-08, 0.1370457, 175963.2, -9.7390469e+10, 0.0, 0.0, 0.0}},
    {1.5e-5, {1.44756e-08, 0.26015499, -10010.1, 4.22396e+08, -8.7462002e+12, 0.0, 0.0}},
    {1.6e-4, {4.96144e-07, 0.163697, -1500.75, 11403200.0, -4.68096e+10, 7.6820599e+13, 0.0}},
    {6e-4, {2.54383e-06, 0.085664, -216.607, 514311.0, -7.93753e+08, 6.9021899e+11, -2.5555101e+14}},
    {0.008, {9.650404e-06, 0.03241171, -10.31747, 2731.885, -428534.31, 35154880.0, -1.154854e+09}},
    {0.03, {1.9e-05, 0.0178039, -1.6247841, 118.49207, -5025.5356, 110832.65, -980542.0}},
};

double poly(const double* c, int n, double x)
{
    double r = c[n - 1];
    for (int i = n - 2; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

float nat_water_poly(float t)
{
    float q = 0.0f;
    for (int i = 6; i >= 0; --i)
        q = q * t + nat_water_q[i];
    return 1.0f - (t - 25.0f) * q;
}

// Table column of a mode, or -1 for the modes without one.
int tcomp_column(uint32_t mode)
{
    switch (mode) {
    case TC_STANDARD: return 0;
    case TC_GLYCOL1: return 1;
    case TC_GLYCOL_HALF: return 2;
    case TC_ALCOHOL: return 3;
    case TC_LIGHT84: return 4;
    case TC_STD75: return 5;
    default: return -1;
    }
}

// Final value of both models: the resistivity at 25 degC of a positive
// conductivity E, the failure value otherwise.
float model_result(double e)
{
    if (!(e > 0.0))
        return TC_FAIL;
    return static_cast<float>(1.0 / e);
}

}  // namespace

float cond_nat_water_factor(float t)
{
    if (t >= 34.99f) {
        float tt = t < 100.0f ? t : 100.0f;
        float f = nat_water_poly(tt);
        return f <= 1e-9f ? 1e-9f : f;
    }
    if (t > 1e-9f) {
        int i = static_cast<int>(t);  // 0 .. 34
        float frac = t - static_cast<float>(i);
        if (std::fabs(frac) > 0.001f)
            return cond_nat_water_table[i] + (cond_nat_water_table[i + 1] - cond_nat_water_table[i]) * frac;
        return cond_nat_water_table[i];
    }
    if (t >= -1e-9f)
        return cond_nat_water_table[0];
    float tt = t > -10.0f ? t : -10.0f;
    return nat_water_poly(tt);
}

int tcomp_lookup(uint32_t mode, float t, float& f0, float& f1, float& p0, float& p1)
{
    int col = tcomp_column(mode);
    if (col < 0 || !(t >= -50.0f && t <= 200.0f))
        return -1;
    int i = static_cast<int>(std::floor(t / 5.0f)) + 10;
    if (i < 0)
        i = 0;
    if (i > TC_ROWS - 1)
        i = TC_ROWS - 1;
    int next = i < TC_ROWS - 1 ? i + 1 : i;
    f0 = tcomp_table[i][col].f;
    p0 = tcomp_table[i][col].p;
    f1 = tcomp_table[next][col].f;
    p1 = tcomp_table[next][col].p;
    return i;
}

float tcomp_compensate(int direction, float rho, float t, uint32_t mode)
{
    if (mode == TC_NONE || mode == TC_LIN25 || mode > TC_AMMONIA)
        return rho;
    if (mode == TC_CATION)
        return tcomp_cation(rho, t);
    if (mode == TC_AMMONIA)
        return tcomp_ammonia(rho, t);
    float f0, f1, p0, p1;
    int i = tcomp_lookup(mode, t, f0, f1, p0, p1);
    if (i < 0)
        return TC_FAIL;
    float w = (t - 5.0f * static_cast<float>(i - 10)) / 5.0f;
    float f = f0 - (f0 - f1) * w;
    float p = p0 - (p0 - p1) * w;
    if (std::fabs(p) < 1e-10f)
        p = 0.0f;
    float g = 1.0f / rho;
    if (direction == 1)
        g = g * f + p;
    else if (f > 0.0f)
        g = (g - p) / f;
    if (g == 0.0f)
        return TC_FAIL;
    float result = 1.0f / g;
    if (!(result > 0.0f))
        return TC_FAIL;
    return result;
}

float tcomp_cation(float rho, float t)
{
    // A resistivity that is not positive has no meaning to the model.
    if (!(rho > 0.0f))
        return TC_FAIL;
    double u = 1000.0 / rho;
    double w = poly(model_w, 7, t);
    double h = poly(model_h, 6, t);
    double x = poly(model_x, 6, t);
    double a = poly(model_a, 6, t);
    double disc = u * u - 4.0 * w * (h + a) * (x - a);
    if (disc < 0.0)
        return TC_FAIL;
    double c = (std::sqrt(disc) + u) / (2.0 * (h + a));
    double e = c != 0.0 ? w / c : 0.0;
    double d = c - e;
    const double* k = cation_cubics[3].k;
    if (d <= cation_cubics[0].upper)
        k = cation_cubics[0].k;
    else if (d <= cation_cubics[1].upper)
        k = cation_cubics[1].k;
    else if (d < cation_cubics[2].upper)
        k = cation_cubics[2].k;
    return model_result(poly(k, 4, d));
}

float tcomp_ammonia(float rho, float t)
{
    if (!(rho > 0.0f))
        return TC_FAIL;
    double u = 1000.0 / rho;
    double w = poly(model_w, 7, t);
    double h = poly(model_h, 6, t);
    double x = poly(model_x, 6, t);
    double kb = std::pow(10.0, -poly(model_k, 4, t));
    double n = 73.5 * (1.0 + (t - 25.0) * 0.02);
    double disc = u * u - 4.0 * w * (x + n) * (h - n);
    if (disc < 0.0)
        return TC_FAIL;
    double c = (std::sqrt(disc) + u) / (2.0 * (x + n));
    if (c < 0.0)
        return TC_FAIL;
    double e = w / c;
    double d = c - e;
    double s = d * c / kb + d;
    if (s < 0.0)
        s = 0.0;
    double e25;
    if (s <= 0.03) {
        const double* k = ammonia_polys[6].k;
        for (const Poly6& range : ammonia_polys) {
            if (s <= range.upper) {
                k = range.k;
                break;
            }
        }
        e25 = poly(k, 7, s);
    } else if (s <= 1.0) {
        e25 = 0.001152058 * std::pow(s, 0.5030023);
    } else {
        e25 = 0.001152542 * std::pow(s, 0.5002207);
    }
    return model_result(e25);
}

float cond_compensate_resistivity(uint8_t channel, uint32_t mode, float coefficient, float rho, int& status)
{
    float t = meas_temperature(channel, status);
    if (rho <= 1e-29f)
        return rho;
    float result;
    if (mode == TC_NONE) {
        result = rho;
        status = 0;
    } else if (mode == TC_LIN25 || mode == TC_LIN20) {
        float ref = mode == TC_LIN25 ? 25.0f : 20.0f;
        float f = (t - ref) * coefficient + 1.0f;
        if (f < 1e-7f)
            return 0.0f;
        result = rho * f;
    } else if (mode == TC_NAT_WATER) {
        float f = cond_nat_water_factor(t);
        result = std::fabs(f) < 1e-9f ? rho / 1e-9f : rho / f;
    } else {
        result = tcomp_compensate(1, rho, t, mode);
        if (result > 9.999e19f)
            result = 9.999e19f;
    }
    if (result < 1e-29f)
        result = 0.0f;
    return result;
}
