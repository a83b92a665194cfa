// Sampled curves (class 6): loci and function plots. Stands in for the curve
// module until it is built: every curve is drawn connected.
#pragma once

struct SketchObject;

// A curve whose samples are drawn as separate points rather than joined.
bool CurveDrawsAsPoints(const SketchObject* curve);
