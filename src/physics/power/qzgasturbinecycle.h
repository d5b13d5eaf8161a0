#pragma once

// The thermodynamic blocks of the gas-turbine cycle engines (turbojet, turbofan, turboshaft): ideal gas with fixed
// specific heats, total pressures and temperatures at the engine's stations, compressor and turbine maps reduced to a
// limit line and a gain. Pure functions, any thread. Every division the blocks do is guarded: a denominator is kept
// at or above kFloor, so an engine driven far outside its envelope stays finite; inside the envelope the guards
// never act.
struct qzgasturbinecycle
{
    static constexpr double kCp = 1005.0;                           // J/(kg·K), compressor and turbine work
    static constexpr double kRam = 0.0004975124378109452;           // 1/(2·cp): ram temperature rise per (m/s)²
    static constexpr double kPressureExponent = 3.5000000000000004; // γ/(γ−1)
    static constexpr double kKappa = 0.28571428571428564;           // (γ−1)/γ
    static constexpr double kInverseReferenceTemperature = 0.00347041471455839; // 1/288.15 K
    static constexpr double kInverseReferencePressure = 9.869232667160129e-06;  // 1/101325 Pa
    static constexpr double kInverseGasConstant = 0.003483616551358959;         // 1/287.058 J/(kg·K)
    static constexpr double kNozzleCp2 = 2009.4060000000002;                    // 2·cp of the nozzle flow
    static constexpr double kCriticalPressureRatio = 0.5282817877171742;        // static over total when choked
    static constexpr double kHeatingOverCp = 42786.069651741294; // 43 MJ/kg over cp: K per unit fuel-to-air value
    static constexpr double kCpOverHeating = 2.3372093023255815e-05;
    static constexpr double kBurnerLoss = 0.95;  // pt4 over pt3
    static constexpr double kFloor = 1e-6;       // smallest denominator the blocks divide by
    static constexpr double kSlowestSpool = 1.0; // rad/s: the spool law's floor

    struct inlet
    {
        double totalTemperature; // K, Tt2
        double totalPressure;    // Pa, pt2
    };

    struct nozzle
    {
        double staticPressure;    // Pa, ps
        double staticTemperature; // K, Ts
        double exitVelocity;      // m/s, c
        double massFlow;          // kg/s
        double thrust;            // N: ṁ·c − ṁ·u + (ps − p0)·A
    };

    // Free-stream air at p0, T0 brought to rest from the axial speed u.
    static inlet Inlet(double p0, double t0, double axialSpeed);

    static double Theta(double totalTemperature) { return totalTemperature * kInverseReferenceTemperature; }

    static double Delta(double totalPressure) { return totalPressure * kInverseReferencePressure; }

    // Flow coefficient φ of a compressor map at corrected speed n and pressure ratio P: the limit line a·n + 1, the
    // gain b·n + c; 0 on or above the limit line.
    static double CompressorFlowCoefficient(double n, double pressureRatio, double a, double b, double c);
    // ṁ = K·δ/√θ·φ.
    static double CorrectedFlow(double scale, double delta, double theta, double coefficient);
    // ΔT of a compression by the ratio P at the efficiency η: Tt_in·(P^κ − 1)/η.
    static double CompressorTemperatureRise(double inletTemperature, double pressureRatio, double efficiency);
    // Flow of the high-pressure turbine: limit 2·n/√θ4 + 1, above it k·(P − L)/(P − L + 0.1), else 0.1.
    static double HighPressureTurbineFlow(double n, double pressureRatio, double k, double delta, double theta);
    // Flow of a low-pressure turbine without a limit: k·(P − 1)/(P − 1 + 0.1).
    static double LowPressureTurbineFlow(double pressureRatio, double k, double delta, double theta);
    // ΔT of an expansion by the ratio P at the efficiency η: η·Tt_in·(1 − (1/P)^κ).
    static double TurbineTemperatureDrop(double inletTemperature, double pressureRatio, double efficiency);
    // Tt4 = Tt3 + f·(H/cp)/(ṁ_c + k_b).
    static double CombustorTemperature(double compressorTemperature, double fuel, double compressorFlow,
                                       double burnerConstant);
    // The propelling nozzle of area A fed at pt, Tt into p0, flying at the axial speed u; choked below r_crit.
    // A nozzle whose upstream pressure does not exceed p0 passes nothing.
    static nozzle Nozzle(double totalPressure, double totalTemperature, double area, double p0, double axialSpeed);
    // dω/dt = J·(P_turbine − P_compressor)/ω, ω floored at kSlowestSpool.
    static double SpoolRate(double inertiaFactor, double turbinePower, double compressorPower, double speed);
    // A ratio of two pressures with the divisor floored.
    static double Ratio(double numerator, double denominator);

    // A denominator floored at kFloor.
    static double Floor(double value) { return value > kFloor ? value : kFloor; }

    // A non-finite derivative becomes 0, so one bad evaluation cannot poison the states.
    static double Finite(double value);
};
