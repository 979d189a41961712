// The three scales of the library's kv colour spaces, taken from CIE L*, C*ab and hab. L(kv) and C(kv)
// are the integrals of the reciprocal CMC weights 1/SL and 1/SC from 0, so that a small kv difference
// is close to the CMC-weighted one; h(kv) is the hue with a four-term Fourier correction that leaves
// 360 degrees at 360. Pure functions; any thread.
#pragma once

namespace Ostrel::Varlum::Internals {

class KvScale {
public:
    KvScale() = delete;

    /// L(kv) of a lightness L* ≥ 0.
    static float Lightness(float xLightness);
    /// C(kv) of a chroma C* ≥ 0; 3.6e-06 at 0.
    static float Chroma(float xChroma);
    /// h(kv) in degrees of a hue angle in degrees; increasing, and maps (0, 360] onto itself.
    static float Hue(float xHue);
};

} // namespace Ostrel::Varlum::Internals
