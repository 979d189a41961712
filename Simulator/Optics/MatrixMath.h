// Small dense linear algebra for building the simulated optics: Gauss-Jordan elimination with
// partial pivoting. Free functions; any thread.
#pragma once

#include <vector>

namespace Ostrel::Simulator {

using Matrix = std::vector<std::vector<double>>;

/// The inverse of a square matrix. Throws std::domain_error when it is singular.
Matrix Inverse(const Matrix& xMatrix);

/// The solution x of A x = b with the smallest norm, for A with no more rows than columns and
/// independent rows: x = A^T (A A^T)^-1 b. Throws std::domain_error when the rows are dependent.
std::vector<double> LeastNormSolution(const Matrix& xA, const std::vector<double>& xB);

} // namespace Ostrel::Simulator
