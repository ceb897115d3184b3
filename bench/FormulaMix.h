#pragma once

// A thousand distinct formulas as they come in a model's replies about
// mathematics, physics, statistics and algorithms: short inline symbols and
// expressions beside fractions, sums and products, integrals, roots, limits,
// binomials, matrices, determinants, cases and aligned derivations. Forty
// shapes, each written 25 times with other numbers, so that no formula is
// the same as another (a converter that remembers none converts each).
// `displayed` tells the shapes a reply sets on lines of their own.

#include <string>
#include <vector>

namespace velmora::bench {

struct MixedFormula {
    std::string tex;
    bool displayed;
};

inline std::vector<MixedFormula> formulaMix(int count = 1000)
{
    // "#" stands for the formula's number, "@" for the next one.
    struct Shape {
        const char *tex;
        bool displayed;
    };
    static const Shape shapes[] = {
        {"x_{#}", false},
        {"\\alpha_{#}", false},
        {"n = #", false},
        {"O(n^{#} \\log n)", false},
        {"f(x) = x^{#} + 1", false},
        {"a_{#} \\le b_{#}", false},
        {"\\frac{#}{@}", false},
        {"\\sqrt{#}", false},
        {"e^{-# t}", false},
        {"\\mathbb{R}^{#}", false},
        {"\\lVert v_{#} \\rVert_2", false},
        {"\\hat{\\theta}_{#}", false},
        {"p = 0.#", false},
        {"x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a} + #", true},
        {"\\sum_{k=1}^{#} k^2 = \\frac{#(# + 1)(2 \\cdot # + 1)}{6}", true},
        {"\\int_0^{#} e^{-x^2} \\, dx \\approx \\frac{\\sqrt{\\pi}}{2} - \\varepsilon_{#}", true},
        {"\\sqrt[3]{x^{#} + y^{@}}", false},
        {"\\begin{pmatrix} # & 1 \\\\ 0 & @ \\end{pmatrix}", true},
        {"\\begin{bmatrix} 1 & 0 & # \\\\ 0 & 1 & @ \\\\ 0 & 0 & 1 \\end{bmatrix}", true},
        {"\\begin{aligned} f(x) &= (x + #)^2 \\\\ &= x^2 + 2 \\cdot # x + #^2 \\end{aligned}", true},
        {"f(x) = \\begin{cases} x^{#} & \\text{if } x \\ge 0 \\\\ -x & \\text{otherwise} \\end{cases}", true},
        {"\\lim_{n \\to \\infty} \\left(1 + \\frac{#}{n}\\right)^n = e^{#}", true},
        {"\\binom{#}{k} = \\frac{#!}{k! \\, (# - k)!}", true},
        {"\\prod_{i=1}^{#} (1 + x_i) \\ge 1 + \\sum_{i=1}^{#} x_i", true},
        {"\\nabla \\cdot \\mathbf{E}_{#} = \\frac{\\rho}{\\varepsilon_0}", true},
        {"P(A_{#} \\mid B) = \\frac{P(B \\mid A_{#}) \\, P(A_{#})}{P(B)}", true},
        {"\\mathbb{E}[X_{#}] = \\sum_{x} x \\, p(x)", false},
        {"\\det \\begin{vmatrix} a_{#} & b \\\\ c & d \\end{vmatrix} = a_{#} d - b c", true},
        {"\\frac{\\partial^2 u}{\\partial t^2} = c_{#}^2 \\nabla^2 u", true},
        {"\\sigma_{#} = \\sqrt{\\frac{1}{N} \\sum_{i=1}^{N} (x_i - \\mu)^2}", true},
        {"A_{#}^{-1} = \\frac{1}{ad - bc} \\begin{pmatrix} d & -b \\\\ -c & a \\end{pmatrix}", true},
        {"\\int_{-\\infty}^{\\infty} \\frac{1}{\\sqrt{2\\pi\\sigma^2}} e^{-\\frac{(x - #)^2}{2\\sigma^2}} \\, dx = 1",
         true},
        {"\\text{if } x > # \\text{ then } y = \\log_2 x", false},
        {"\\underbrace{1 + 1 + \\cdots + 1}_{# \\text{ times}} = #", true},
        {"\\sin^2(# \\theta) + \\cos^2(# \\theta) = 1", false},
        {"\\begin{aligned} \\dot{x} &= \\sigma (y - x) \\\\ \\dot{y} &= x (\\rho_{#} - z) - y \\\\ \\dot{z} &= x y - "
         "\\beta z \\end{aligned}",
         true},
        {"\\vec{F}_{#} = m \\vec{a} = -k \\, \\vec{x}", false},
        {"\\left\\{ x \\in \\mathbb{Z} : 0 < x \\le # \\right\\}", false},
        {"\\zeta(s) = \\sum_{n=1}^{\\infty} \\frac{1}{n^s}, \\quad \\Re(s) > #", true},
        {"\\mathcal{L}_{#}(\\theta) = -\\frac{1}{n} \\sum_{i=1}^{n} \\left[ y_i \\log \\hat{y}_i + (1 - y_i) \\log (1 - "
         "\\hat{y}_i) \\right]",
         true},
    };
    constexpr int kShapes = int(sizeof(shapes) / sizeof(shapes[0]));
    std::vector<MixedFormula> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Shape &shape = shapes[i % kShapes];
        const std::string n = std::to_string(i / kShapes + 2);
        const std::string next = std::to_string(i / kShapes + 3);
        std::string tex;
        for (const char *c = shape.tex; *c; ++c) {
            if (*c == '#')
                tex += n;
            else if (*c == '@')
                tex += next;
            else
                tex += *c;
        }
        out.push_back({tex, shape.displayed});
    }
    return out;
}

} // namespace velmora::bench
