/*
 * Inverts small dense matrices in double precision and, on top of that, solves systems with more
 * unknowns than equations. Matrices are indexed row first.
 */
#include "Simulator/Optics/MatrixMath.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace Ostrel::Simulator {

// Gauss-Jordan elimination: the row steps that turn a into the identity turn the identity into the
// inverse. The matrix must be square. {{0, 2}, {4, 0}} swaps its rows first and gives {{0, 0.25},
// {0.5, 0}}.
Matrix Inverse(const Matrix& xMatrix)
{
    const std::size_t n = xMatrix.size();
    Matrix a = xMatrix;
    Matrix inverse(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        inverse[i][i] = 1.0;
    for (std::size_t col = 0; col < n; ++col) {
        // Taking the largest entry as pivot limits rounding errors and avoids dividing by a zero
        // on the diagonal.
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < n; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col]))
                pivot = row;
        if (a[pivot][col] == 0.0)
            throw std::domain_error("singular matrix");
        std::swap(a[col], a[pivot]);
        std::swap(inverse[col], inverse[pivot]);
        const double scale = 1.0 / a[col][col];
        for (std::size_t k = 0; k < n; ++k) {
            a[col][k] *= scale;
            inverse[col][k] *= scale;
        }
        for (std::size_t row = 0; row < n; ++row) {
            if (row == col || a[row][col] == 0.0)
                continue;
            // Copied because the loop overwrites a[row][col].
            const double factor = a[row][col];
            for (std::size_t k = 0; k < n; ++k) {
                a[row][k] -= factor * a[col][k];
                inverse[row][k] -= factor * inverse[col][k];
            }
        }
    }
    return inverse;
}

// Computes x = A^T (A A^T)^-1 b, the shortest exact solution. The rows must be linearly
// independent, or Inverse meets a singular matrix. For A = {{1, 1}} and b = {2}, gram is 2, y is 1
// and x is {1, 1}.
std::vector<double> LeastNormSolution(const Matrix& xA, const std::vector<double>& xB)
{
    const std::size_t rows = xA.size();
    const std::size_t cols = rows == 0 ? 0 : xA[0].size();
    Matrix gram(rows, std::vector<double>(rows, 0.0));
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < rows; ++j)
            for (std::size_t k = 0; k < cols; ++k)
                gram[i][j] += xA[i][k] * xA[j][k];
    const Matrix inverse = Inverse(gram);
    std::vector<double> y(rows, 0.0);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < rows; ++j)
            y[i] += inverse[i][j] * xB[j];
    std::vector<double> x(cols, 0.0);
    for (std::size_t k = 0; k < cols; ++k)
        for (std::size_t i = 0; i < rows; ++i)
            x[k] += xA[i][k] * y[i];
    return x;
}

} // namespace Ostrel::Simulator
