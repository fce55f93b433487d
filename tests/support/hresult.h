// Checks of COM results that name the call and its result at the caller's line.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <ios>

#define KX_HR_CHECK_(check, expected, expr)                                           \
  do {                                                                                \
    const HRESULT kx_hr_ = (expr);                                                    \
    check(HRESULT(expected), kx_hr_) << #expr << " returned 0x" << std::hex << kx_hr_; \
  } while (0)

// The call returns exactly this HRESULT.
#define EXPECT_HR(expected, expr) KX_HR_CHECK_(EXPECT_EQ, expected, expr)
#define ASSERT_HR(expected, expr) KX_HR_CHECK_(ASSERT_EQ, expected, expr)

#define KX_HR_SUCCESS_(check, expr)                                                    \
  do {                                                                                \
    const HRESULT kx_hr_ = (expr);                                                    \
    check(SUCCEEDED(kx_hr_)) << #expr << " returned 0x" << std::hex << kx_hr_;        \
  } while (0)

// The call succeeds (S_OK, S_FALSE or another success code).
#define EXPECT_SUCCEEDED(expr) KX_HR_SUCCESS_(EXPECT_TRUE, expr)
#define ASSERT_SUCCEEDED(expr) KX_HR_SUCCESS_(ASSERT_TRUE, expr)
