// What the saver asks of OpenGL 1.1 that emscripten's legacy GL emulation
// does not take as it is. Each entry replaces the emulation's own and does
// what desktop GL does, as far as WebGL can.
var OrvaeGlShims = {
  // Immediate mode. Desktop GL gives every vertex the current colour and
  // texture coordinates, whichever call set them last, before glBegin or
  // inside it: a quad takes its one colour, the character's opaque strips
  // the texture coordinates the last draw left behind. The emulation packs
  // only what comes between glBegin and glEnd and needs every vertex to
  // bring the same attributes, so these entries keep the current values and
  // hand each vertex all of them, in one order.
  //
  // The character is some 570 triangle strips a frame, and the emulation
  // makes a WebGL draw of each; a software WebGL spends most of a frame on
  // those draws. So strips that follow one another with no other GL call
  // between them are drawn as one, joined by zero-area triangles, which
  // cover no pixel: every other GL entry draws what is waiting first.
  $OrvaeCurrent: {r: 1, g: 1, b: 1, a: 1, u: 0, v: 0, mode: -1},
  // Waiting strip vertices, 9 floats each: colour, texture coordinates,
  // position; 'strip' is where the strip being given starts.
  // The library keeps this record as source text: the array comes at the
  // first vertex.
  $OrvaeStrips: {data: null, count: 0, strip: 0},
  orvaeEmulatedBegin: LibraryManager.library.glBegin,
  orvaeEmulatedBegin__deps: LibraryManager.library.glBegin__deps || [],
  orvaeEmulatedEnd: LibraryManager.library.glEnd,
  orvaeEmulatedEnd__deps: LibraryManager.library.glEnd__deps || [],
  orvaeEmulatedColor4f: LibraryManager.library.glColor4f,
  orvaeEmulatedColor4f__deps: LibraryManager.library.glColor4f__deps || [],
  orvaeEmulatedTexCoord2f: LibraryManager.library.glTexCoord2i,
  orvaeEmulatedTexCoord2f__deps: LibraryManager.library.glTexCoord2i__deps || [],
  orvaeEmulatedVertex3f: LibraryManager.library.glVertex3f,
  orvaeEmulatedVertex3f__deps: LibraryManager.library.glVertex3f__deps || [],

  $orvaeDrawStrips__deps: ['$OrvaeStrips', 'orvaeEmulatedBegin', 'orvaeEmulatedEnd', 'orvaeEmulatedColor4f',
                           'orvaeEmulatedTexCoord2f', 'orvaeEmulatedVertex3f'],
  $orvaeDrawStrips: function() {
    var s = OrvaeStrips;
    if (s.count == 0) return;
    var d = s.data;
    _orvaeEmulatedBegin(0x0005);  // GL_TRIANGLE_STRIP
    for (var i = 0, end = s.count * 9; i < end; i += 9) {
      _orvaeEmulatedColor4f(d[i], d[i + 1], d[i + 2], d[i + 3]);
      _orvaeEmulatedTexCoord2f(d[i + 4], d[i + 5]);
      _orvaeEmulatedVertex3f(d[i + 6], d[i + 7], d[i + 8]);
    }
    _orvaeEmulatedEnd();
    s.count = 0;
  },
  $orvaeKeepStripVertex__deps: ['$OrvaeStrips'],
  $orvaeKeepStripVertex: function(r, g, b, a, u, v, x, y, z) {
    var s = OrvaeStrips;
    if (!s.data) s.data = new Float32Array(9 * 8192);
    if ((s.count + 1) * 9 > s.data.length) {
      var more = new Float32Array(s.data.length * 2);
      more.set(s.data);
      s.data = more;
    }
    var d = s.data, i = s.count * 9;
    d[i] = r; d[i + 1] = g; d[i + 2] = b; d[i + 3] = a;
    d[i + 4] = u; d[i + 5] = v;
    d[i + 6] = x; d[i + 7] = y; d[i + 8] = z;
    s.count++;
  },
  // The last waiting vertex once more.
  $orvaeRepeatStripVertex__deps: ['$OrvaeStrips', '$orvaeKeepStripVertex'],
  $orvaeRepeatStripVertex: function(index) {
    var d = OrvaeStrips.data, i = index * 9;
    orvaeKeepStripVertex(d[i], d[i + 1], d[i + 2], d[i + 3], d[i + 4], d[i + 5], d[i + 6], d[i + 7], d[i + 8]);
  },

  glBegin__deps: ['$OrvaeCurrent', '$OrvaeStrips', '$orvaeDrawStrips', 'orvaeEmulatedBegin'],
  glBegin: function(mode) {
    OrvaeCurrent.mode = mode;
    if (mode == 0x0005) {  // GL_TRIANGLE_STRIP: joins what waits
      OrvaeStrips.strip = OrvaeStrips.count;
      return;
    }
    orvaeDrawStrips();
    _orvaeEmulatedBegin(mode);
  },
  glEnd__deps: ['$OrvaeCurrent', '$OrvaeStrips', '$orvaeRepeatStripVertex', '$orvaeKeepStripVertexFrom', 'orvaeEmulatedEnd'],
  glEnd: function() {
    var mode = OrvaeCurrent.mode;
    OrvaeCurrent.mode = -1;
    if (mode != 0x0005) {
      _orvaeEmulatedEnd();
      return;
    }
    var s = OrvaeStrips, first = s.strip, added = s.count - first;
    if (first == 0 || added == 0) return;
    // Between the strip before and this one: its last vertex and this one's
    // first, twice over, so this strip starts on an even position and keeps
    // the turn of its triangles.
    var copy = s.data.slice(first * 9, s.count * 9);
    s.count = first;
    var joins = first % 2 == 0 ? 2 : 3;
    orvaeRepeatStripVertex(first - 1);
    for (var j = 1; j < joins; ++j) orvaeKeepStripVertexFrom(copy, 0);
    for (var k = 0; k < added; ++k) orvaeKeepStripVertexFrom(copy, k);
  },
  $orvaeKeepStripVertexFrom__deps: ['$orvaeKeepStripVertex'],
  $orvaeKeepStripVertexFrom: function(d, index) {
    var i = index * 9;
    orvaeKeepStripVertex(d[i], d[i + 1], d[i + 2], d[i + 3], d[i + 4], d[i + 5], d[i + 6], d[i + 7], d[i + 8]);
  },

  // GL keeps the colour in [0, 1]; the emulation stores it in bytes and
  // truncates, so it is handed values that truncate to the nearest byte.
  $orvaeColourByte: function(x) { return (Math.round(Math.max(0, Math.min(1, x)) * 255) + 0.5) / 255; },
  glColor4f__deps: ['$OrvaeCurrent', '$orvaeColourByte', 'orvaeEmulatedColor4f'],
  glColor4f: function(r, g, b, a) {
    var c = OrvaeCurrent;
    c.r = orvaeColourByte(r);
    c.g = orvaeColourByte(g);
    c.b = orvaeColourByte(b);
    c.a = orvaeColourByte(a);
    // Waiting strips keep the colours they were given.
    if (c.mode == -1) _orvaeEmulatedColor4f(c.r, c.g, c.b, c.a);
  },
  glTexCoord2i__deps: ['$OrvaeCurrent'],
  glTexCoord2i: function(u, v) {
    OrvaeCurrent.u = u;
    OrvaeCurrent.v = v;
  },
  glTexCoord2f__deps: ['glTexCoord2i'],
  glTexCoord2f: function(u, v) { _glTexCoord2i(u, v); },
  glVertex3f__deps: ['$OrvaeCurrent', '$orvaeKeepStripVertex', 'orvaeEmulatedColor4f', 'orvaeEmulatedTexCoord2f',
                     'orvaeEmulatedVertex3f'],
  glVertex3f: function(x, y, z) {
    var c = OrvaeCurrent;
    if (c.mode == 0x0005) {
      orvaeKeepStripVertex(c.r, c.g, c.b, c.a, c.u, c.v, x, y, z);
      return;
    }
    _orvaeEmulatedColor4f(c.r, c.g, c.b, c.a);
    _orvaeEmulatedTexCoord2f(c.u, c.v);
    _orvaeEmulatedVertex3f(x, y, z);
  },
  glVertex2f__deps: ['glVertex3f'],
  glVertex2f: function(x, y) { _glVertex3f(x, y, 0); },

  // The emulation keeps materials one by one and throws on the pair.
  orvaeEmulatedMaterialfv: LibraryManager.library.glMaterialfv,
  orvaeEmulatedMaterialfv__deps: LibraryManager.library.glMaterialfv__deps || [],
  glMaterialfv__deps: ['$orvaeDrawStrips', 'orvaeEmulatedMaterialfv'],
  glMaterialfv: function(face, pname, params) {
    orvaeDrawStrips();
    if (pname == 0x1602) {  // GL_AMBIENT_AND_DIFFUSE
      _orvaeEmulatedMaterialfv(face, 0x1200, params);  // GL_AMBIENT
      _orvaeEmulatedMaterialfv(face, 0x1201, params);  // GL_DIFFUSE
    } else {
      _orvaeEmulatedMaterialfv(face, pname, params);
    }
  },

  // The emulation's shaders always interpolate colours, which is GL_SMOOTH;
  // its own entry reports every call as missing.
  glShadeModel: function(mode) {
    if (mode != 0x1D01 && !Module.orvaeFlatWarned) {  // GL_SMOOTH
      Module.orvaeFlatWarned = true;
      console.warn('glShadeModel: only smooth shading is drawn');
    }
  },

  // WebGL interpolates in perspective always and knows no such hint.
  glHint__deps: ['$orvaeDrawStrips'],
  glHint: function(target, mode) {
    orvaeDrawStrips();
    if (target == 0x0C50) return;  // GL_PERSPECTIVE_CORRECTION_HINT
    GLctx.hint(target, mode);
  },

  // GL_CLAMP mixes in the border colour at the edges, which WebGL has not;
  // the nearest it has is clamping to the edge texels.
  glTexParameteri__deps: ['$orvaeDrawStrips'],
  glTexParameteri: function(target, pname, param) {
    orvaeDrawStrips();
    if ((pname == 0x2802 || pname == 0x2803) && param == 0x2900) param = 0x812F;  // wrap S/T, GL_CLAMP_TO_EDGE
    GLctx.texParameteri(target, pname, param);
  },

  // glTexEnvf's body (gl_shim.cpp): the mode goes where the emulation keeps
  // it, everything else to the emulation's own float entry.
  orvae_tex_envf__deps: ['$GLImmediate', '$orvaeDrawStrips'],
  orvae_tex_envf: function(target, pname, param) {
    orvaeDrawStrips();
    if (pname == 0x2200) {  // GL_TEXTURE_ENV_MODE
      GLImmediate.TexEnvJIT.hook_texEnvi(target, pname, param);
    } else {
      GLImmediate.TexEnvJIT.hook_texEnvf(target, pname, param);
    }
  },

  // OpenGL 1.1 clears depth with a double; WebGL's entry takes a float.
  glClearDepth__deps: ['$orvaeDrawStrips'],
  glClearDepth: function(depth) {
    orvaeDrawStrips();
    GLctx.clearDepth(depth);
  },
};

// Every other GL entry the saver or the page calls draws the waiting strips
// first, so that they see the state they were given in.
[
  'glEnable', 'glDisable', 'glBlendFunc', 'glDepthMask', 'glDepthFunc', 'glBindTexture', 'glGenTextures',
  'glDeleteTextures', 'glTexImage2D', 'glPixelStorei', 'glGetIntegerv', 'glMatrixMode', 'glLoadIdentity',
  'glMultMatrixf', 'glMultMatrixd', 'glTranslated', 'glViewport', 'glScissor', 'glClear', 'glClearColor',
  'glFlush', 'glReadPixels',
].forEach(function(name) {
  var original = LibraryManager.library[name];
  var args = [];
  for (var i = 0; i < original.length; ++i) args.push('a' + i);
  OrvaeGlShims['orvaeEmulated_' + name] = original;
  OrvaeGlShims['orvaeEmulated_' + name + '__deps'] = LibraryManager.library[name + '__deps'] || [];
  OrvaeGlShims[name + '__deps'] = ['$orvaeDrawStrips', 'orvaeEmulated_' + name];
  OrvaeGlShims[name] = new Function(args.join(','),
                                    'orvaeDrawStrips(); return _orvaeEmulated_' + name + '(' + args.join(',') + ');');
});

mergeInto(LibraryManager.library, OrvaeGlShims);
