#include "motion/footwork.h"

#include <algorithm>
#include <cmath>

double wrapAngle(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a <= -M_PI) a += 2 * M_PI;
  return a;
}

namespace {

// Pitch of a planted foot at share u of its stance: toes up after the
// strike, flat, then the heel rising toward toe-off.
double stancePitch(const Stance& s, double u) {
  if (u < s.flatAt && s.strike > 0) return -s.strike * (1 - smoothstep(u / s.flatAt));
  if (u > s.heelOffAt && s.toeOff > 0) {
    const double x = (u - s.heelOffAt) / (1 - s.heelOffAt);
    return s.toeOff * x * x;
  }
  return 0;
}

FootState planted(const Rig& rig, const Stance& s, double t) {
  const double span = s.lift - s.plant;
  const double u = span > 0 ? clamp01((t - s.plant) / span) : 0;
  FootState f;
  f.pitch = stancePitch(s, u);
  f.yaw = s.yaw;
  const QD turn = rotY(s.yaw);
  const V3 flatAnkle = s.ground + V3{0, rig.ankleHeight, 0};
  if (f.pitch < 0) {
    // Rolling onto the sole about the heel.
    const V3 heel = flatAnkle + rotate(turn, rig.heelFromAnkle);
    f.ankle = heel - rotate(turn * rotX(f.pitch), rig.heelFromAnkle);
    f.contact = CONTACT_HEEL;
  } else if (f.pitch > 0) {
    // Heel up, turning about the ball, and swivelling on it in a pivot;
    // the toes stay flat.
    const V3 ball = flatAnkle + rotate(turn, rig.ballFromAnkle);
    if (s.pivot != 0) f.yaw = s.yaw + s.pivot * smoothstep((u - s.heelOffAt) / (1 - s.heelOffAt));
    f.ankle = ball - rotate(rotY(f.yaw) * rotX(f.pitch), rig.ballFromAnkle);
    f.toe = -f.pitch;
    f.contact = CONTACT_BALL;
  } else {
    f.ankle = flatAnkle;
    f.contact = CONTACT_HEEL | CONTACT_BALL;
  }
  f.rotation = rotY(f.yaw) * rotX(f.pitch) * rig.bindWorld[FOOT_R];
  return f;
}

}  // namespace

FootState footAt(const Rig& rig, const FootTrack& track, double t) {
  const std::vector<Stance>& st = track.stances;
  if (st.empty()) return {};
  if (t <= st.front().plant) return planted(rig, st.front(), st.front().plant);
  for (size_t i = 0; i < st.size(); ++i) {
    if (t <= st[i].lift) return planted(rig, st[i], t);
    if (i + 1 < st.size() && t < st[i + 1].plant) {
      // Swing from the lift-off of stance i to the strike of stance i+1.
      const Stance& a = st[i];
      const Stance& b = st[i + 1];
      const double span = b.plant - a.lift;
      const double s = (t - a.lift) / span;
      const double eps = 1e-3;
      const FootState f0 = planted(rig, a, a.lift);
      const FootState fm = planted(rig, a, a.lift - eps);
      const FootState f1 = planted(rig, b, b.plant);
      V3 v0 = (f0.ankle - fm.ankle) / eps * span;
      // The swing leaves at the roll's speed, eased so a fast toe-off does
      // not fling the foot up, and lands softly.
      // The body's heading now, at the lift-off and at the strike.
      auto headingAt = [&](double at) { return track.heading ? track.heading(at) : 0.0; };
      const double heading = headingAt(t), headingLift = headingAt(a.lift), headingPlant = headingAt(b.plant);
      V3 ankle;
      if (track.root) {
        // Relative to the hips and in the frame of the body's heading: in a
        // turning step the foot is carried round with the body and stays on
        // its own side rather than cutting straight across under the other
        // leg, and comes down still sweeping round a little with the body.
        const QD back0 = rotY(-headingLift), back1 = rotY(-headingPlant);
        const V3 r0 = track.root(a.lift), r1 = track.root(b.plant);
        const V3 rv0 = (r0 - track.root(a.lift - eps)) / eps * span;
        const V3 rv1 = (track.root(b.plant + eps) - r1) / eps * span;
        const V3 rel = hermite(rotate(back0, f0.ankle - r0), rotate(back0, v0 - rv0) * 0.6,
                               rotate(back1, f1.ankle - r1), rotate(back1, V3{0, 0, 0} - rv1), s);
        ankle = track.root(t) + rotate(rotY(heading), rel);
        ankle.y = hermite(f0.ankle.y, v0.y * 0.6, f1.ankle.y, 0, s);
      } else {
        ankle = hermite(f0.ankle, v0 * 0.6, f1.ankle, V3{0, 0, 0}, s);
      }
      ankle += rotate(rotY(heading), V3{a.swingAside * 16 * s * s * (1 - s) * (1 - s), 0, 0});
      const double bump = s * s * (1 - s) * (1 - s) * (1 - s) / 0.03456;
      ankle.y += a.swingHeight * bump;
      FootState f;
      f.ankle = ankle;
      const double pitchRate = (f0.pitch - fm.pitch) / eps * span;
      f.pitch = hermite(f0.pitch, pitchRate * 0.25, f1.pitch, 0, s);
      const double turned = heading - headingLift, turn = headingPlant - headingLift;
      const double rest = wrapAngle(b.yaw - f0.yaw - turn);
      f.yaw = f0.yaw + turned + rest * smoothstep(s * 1.25);
      f.toe = f0.toe * (1 - smoothstep(s / 0.35));
      f.rotation = rotY(f.yaw) * rotX(f.pitch) * rig.bindWorld[FOOT_R];
      f.contact = 0;
      f.swing = s;
      return f;
    }
  }
  return planted(rig, st.back(), std::min(t, st.back().lift));
}

V3 besideTheHips(const std::function<V3(double)>& root, const std::function<double(double)>& heading, double a,
                 double b, double aside, double ahead) {
  // Least squares over the stance: the point's sideways offset in the body's
  // frame at every sample, and weakly its offset ahead at the middle, which
  // alone fixes it where the body does not turn.
  double m[2][2] = {{0, 0}, {0, 0}}, v[2] = {0, 0};
  auto row = [&](double cx, double cz, double want, double w) {
    m[0][0] += w * cx * cx;
    m[0][1] += w * cx * cz;
    m[1][1] += w * cz * cz;
    v[0] += w * cx * want;
    v[1] += w * cz * want;
  };
  const int samples = 16;
  for (int i = 0; i <= samples; ++i) {
    const double t = lerpd(a, b, static_cast<double>(i) / samples), h = heading(t);
    const V3 r = root(t);
    // Right of the body: (cos h, 0, -sin h).
    row(std::cos(h), -std::sin(h), aside + r.x * std::cos(h) - r.z * std::sin(h), 1.0);
  }
  const double tm = 0.5 * (a + b), hm = heading(tm);
  const V3 rm = root(tm);
  // Ahead of the body: (sin h, 0, cos h).
  row(std::sin(hm), std::cos(hm), ahead + rm.x * std::sin(hm) + rm.z * std::cos(hm), 0.05 * samples);
  m[1][0] = m[0][1];
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  return {(v[0] * m[1][1] - v[1] * m[0][1]) / det, 0, (m[0][0] * v[1] - m[1][0] * v[0]) / det};
}

std::vector<double> clampRootHeight(const Rig& rig, const ReachInput& in) {
  const int n = static_cast<int>(in.desired.size());
  const double reach = rig.legReach * in.reachShare;
  std::vector<double> deficit(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double limit = 1e9;
    for (int side = 0; side < 2; ++side) {
      if (!in.planted[side].empty() && !in.planted[side][i]) continue;
      const V3 h = in.hipAtZero[side][i];
      const V3 a = in.ankle[side][i];
      const double dx = h.x - a.x, dz = h.z - a.z;
      const double flat = dx * dx + dz * dz;
      const double up = flat < reach * reach ? std::sqrt(reach * reach - flat) : 0.0;
      limit = std::min(limit, a.y + up - h.y);
    }
    deficit[i] = limit > 1e8 ? 0.0 : std::max(0.0, in.desired[i] - limit);
  }
  auto at = [&](const std::vector<double>& v, int i) {
    if (in.periodic) {
      // The last frame repeats the first: the period is n - 1.
      const int p = n - 1;
      if (p < 1) return v[0];
      return v[((i % p) + p) % p];
    }
    return v[std::clamp(i, 0, n - 1)];
  };
  const int r = in.smoothRadius;
  std::vector<double> widened(n), smoothed(n);
  for (int i = 0; i < n; ++i) {
    double m = 0;
    for (int k = -r; k <= r; ++k) m = std::max(m, at(deficit, i + k));
    widened[i] = m;
  }
  // A triangle filter of radius r over a max filter of radius r never falls
  // below the deficit it covers.
  for (int i = 0; i < n; ++i) {
    double sum = 0, weight = 0;
    for (int k = -r; k <= r; ++k) {
      const double w = r + 1 - std::abs(k);
      sum += w * at(widened, i + k);
      weight += w;
    }
    smoothed[i] = std::max(sum / weight, deficit[i]);
  }
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) out[i] = in.desired[i] - smoothed[i];
  if (in.periodic) out[n - 1] = out[0];
  return out;
}
