// What the saver asks of OpenGL 1.1 that emscripten's legacy GL emulation
// does not take as it is. Each entry replaces the emulation's own and does
// what desktop GL does, as far as WebGL can.
var OrvaeGlShims = {
  // Desktop GL gives every vertex the current colour and texture
  // coordinates, whichever call set them last, before glBegin or inside it:
  // the character's opaque strips take the texture coordinates the last draw
  // left behind, a quad its one colour. The emulation packs only what comes
  // between glBegin and glEnd and needs every vertex to bring the same
  // attributes, so these entries keep the current values and hand each
  // vertex all of them, in one order.
  $OrvaeCurrent: {r: 1, g: 1, b: 1, a: 1, u: 0, v: 0, inBegin: false},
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

  glBegin__deps: ['$OrvaeCurrent', 'orvaeEmulatedBegin'],
  glBegin: function(mode) {
    OrvaeCurrent.inBegin = true;
    _orvaeEmulatedBegin(mode);
  },
  glEnd__deps: ['$OrvaeCurrent', 'orvaeEmulatedEnd'],
  glEnd: function() {
    OrvaeCurrent.inBegin = false;
    _orvaeEmulatedEnd();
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
    if (!c.inBegin) _orvaeEmulatedColor4f(c.r, c.g, c.b, c.a);
  },
  glTexCoord2i__deps: ['$OrvaeCurrent'],
  glTexCoord2i: function(u, v) {
    OrvaeCurrent.u = u;
    OrvaeCurrent.v = v;
  },
  glTexCoord2f__deps: ['glTexCoord2i'],
  glTexCoord2f: function(u, v) { _glTexCoord2i(u, v); },
  glVertex3f__deps: ['$OrvaeCurrent', 'orvaeEmulatedColor4f', 'orvaeEmulatedTexCoord2f', 'orvaeEmulatedVertex3f'],
  glVertex3f: function(x, y, z) {
    var c = OrvaeCurrent;
    _orvaeEmulatedColor4f(c.r, c.g, c.b, c.a);
    _orvaeEmulatedTexCoord2f(c.u, c.v);
    _orvaeEmulatedVertex3f(x, y, z);
  },
  glVertex2f__deps: ['glVertex3f'],
  glVertex2f: function(x, y) { _glVertex3f(x, y, 0); },

  // The emulation keeps materials one by one and throws on the pair.
  orvaeEmulatedMaterialfv: LibraryManager.library.glMaterialfv,
  orvaeEmulatedMaterialfv__deps: LibraryManager.library.glMaterialfv__deps || [],
  glMaterialfv__deps: ['orvaeEmulatedMaterialfv'],
  glMaterialfv: function(face, pname, params) {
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
  glHint: function(target, mode) {
    if (target == 0x0C50) return;  // GL_PERSPECTIVE_CORRECTION_HINT
    GLctx.hint(target, mode);
  },

  // GL_CLAMP mixes in the border colour at the edges, which WebGL has not;
  // the nearest it has is clamping to the edge texels.
  glTexParameteri: function(target, pname, param) {
    if ((pname == 0x2802 || pname == 0x2803) && param == 0x2900) param = 0x812F;  // wrap S/T, GL_CLAMP_TO_EDGE
    GLctx.texParameteri(target, pname, param);
  },

  // glTexEnvf's body (gl_shim.cpp): the mode goes where the emulation keeps
  // it, everything else to the emulation's own float entry.
  orvae_tex_envf__deps: ['$GLImmediate'],
  orvae_tex_envf: function(target, pname, param) {
    if (pname == 0x2200) {  // GL_TEXTURE_ENV_MODE
      GLImmediate.TexEnvJIT.hook_texEnvi(target, pname, param);
    } else {
      GLImmediate.TexEnvJIT.hook_texEnvf(target, pname, param);
    }
  },

  // OpenGL 1.1 clears depth with a double; WebGL's entry takes a float.
  glClearDepth: function(depth) { GLctx.clearDepth(depth); },
};

mergeInto(LibraryManager.library, OrvaeGlShims);
