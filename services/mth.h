// Small numeric routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include "services/types.h"

float mth_poly(const float* coefficients, float x, int n);
bool mth_is_zero(float v);
void mth_date_text(const DateTime& date, char* buf);  // 8 characters + zero byte
uint8_t mth_checksum8(const uint8_t* bytes, size_t length);
uint32_t mth_delay(uint32_t n);
Complex mth_cadd(Complex a, Complex b);
Complex mth_csub(Complex a, Complex b);
Complex mth_cmul(Complex a, Complex b);
Complex mth_cdiv(Complex a, Complex b);
