// The script layer between the game and the navigation library's own WebAssembly module
// (Module.navigationLibrary, loaded before main by navigation-load.js). The library keeps its data in
// its own memory: each call here takes the game's arrays as they lie in the game's memory, copies
// them over once and answers in the game's memory again.
mergeInto(LibraryManager.library, {
  $wildacreNav: {
    lib: null, mesh: null, cache: null, query: null, filter: null, crowd: null,
    allocator: null, compressor: null, process: null, builder: null, debug: null, scratch: null,
    layers: null,    // tile "x,y" -> the layer's meta, bounds and cells, kept to make a fresh cache
    obstacles: null, // handle -> [cx, cy, cz, hx, hy, hz, angle] and the library's reference
    config: null,
    walkFlag: 1,
    walkableArea: 63,

    library: function () {
      if (!wildacreNav.lib) {
        wildacreNav.lib = Module['navigationLibrary'];
        if (!wildacreNav.lib) throw new Error('the navigation library was not loaded before main');
        var R = wildacreNav.lib;
        wildacreNav.filter = new R.dtQueryFilter();
        wildacreNav.filter.setIncludeFlags(wildacreNav.walkFlag);
        wildacreNav.filter.setExcludeFlags(0);
        wildacreNav.compressor = new R.RecastFastLZCompressor();
        wildacreNav.builder = new R.DetourTileCacheBuilder();
        wildacreNav.debug = new R.dtCrowdAgentDebugInfo();
        // Polygons of walkable ground pass the query filter through their flag.
        wildacreNav.process = new R.TileCacheMeshProcess();
        wildacreNav.process.process = function (paramsPtr, areasPtr, flagsPtr) {
          var params = R.wrapPointer(paramsPtr, R.dtNavMeshCreateParams);
          var areas = R.wrapPointer(areasPtr, R.UnsignedCharArray);
          var flags = R.wrapPointer(flagsPtr, R.UnsignedShortArray);
          var a = areas.getDataPointer(), f = flags.getDataPointer() >> 1, n = params.get_polyCount();
          for (var i = 0; i < n; ++i) R.HEAPU16[f + i] = R.HEAPU8[a + i] === wildacreNav.walkableArea ? wildacreNav.walkFlag : 0;
        };
      }
      return wildacreNav.lib;
    },

    failed: function (status) { return (status & 0x80000000) !== 0; },

    // One tile's layer into the cache (meta: tx, ty, minx, maxx, miny, maxy, hmin, hmax, width, height).
    addLayer: function (layer) {
      var R = wildacreNav.lib, m = layer.meta, b = layer.bounds, n = m[8] * m[9];
      // One header and three cell arrays serve every layer; the library copies what it keeps.
      if (!wildacreNav.scratch || wildacreNav.scratch.size !== n) {
        wildacreNav.scratch = { size: n, header: new R.dtTileCacheLayerHeader(), arrays: [0, 1, 2].map(function () {
          var a = new R.UnsignedCharArray();
          a.resize(n);
          return a;
        }) };
      }
      var header = wildacreNav.scratch.header, arrays = wildacreNav.scratch.arrays;
      header.set_magic(0x44544c52); // 'D' 'T' 'L' 'R'
      header.set_version(1);
      header.set_tx(m[0]); header.set_ty(m[1]); header.set_tlayer(0);
      for (var i = 0; i < 3; ++i) { header.set_bmin(i, b[i]); header.set_bmax(i, b[3 + i]); }
      header.set_width(m[8]); header.set_height(m[9]);
      header.set_minx(m[2]); header.set_maxx(m[3]); header.set_miny(m[4]); header.set_maxy(m[5]);
      header.set_hmin(m[6]); header.set_hmax(m[7]);
      for (var k = 0; k < 3; ++k) R.HEAPU8.set(layer.cells.subarray(k * n, (k + 1) * n), arrays[k].getDataPointer());
      var data = new R.UnsignedCharArray();
      var status = wildacreNav.builder.buildTileCacheLayer(wildacreNav.compressor, header, arrays[0], arrays[1], arrays[2], data);
      if (wildacreNav.failed(status)) return status;
      // The cache owns the layer's bytes from here and frees them with itself.
      var added = wildacreNav.cache.addTile(data, R.DT_COMPRESSEDTILE_FREE_DATA);
      return added.get_status();
    },

    readLayers: function (count, meta, bounds, cells) {
      var out = [], offset = 0;
      for (var i = 0; i < count; ++i) {
        var m = Array.prototype.slice.call(HEAP32.subarray((meta >> 2) + i * 10, (meta >> 2) + i * 10 + 10));
        var b = Array.prototype.slice.call(HEAPF32.subarray((bounds >> 2) + i * 6, (bounds >> 2) + i * 6 + 6));
        var n = m[8] * m[9] * 3;
        out.push({ meta: m, bounds: b, cells: HEAPU8.slice(cells + offset, cells + offset + n) });
        offset += n;
      }
      return out;
    },

    makeCache: function () {
      var R = wildacreNav.lib, c = wildacreNav.config;
      if (wildacreNav.cache) R.destroy(wildacreNav.cache);
      if (wildacreNav.allocator) R.destroy(wildacreNav.allocator);
      var params = new R.dtTileCacheParams();
      for (var i = 0; i < 3; ++i) params.set_orig(i, c[i]);
      params.set_cs(c[3]); params.set_ch(c[4]);
      params.set_width(c[14]); params.set_height(c[14]);
      params.set_walkableHeight(c[6]); params.set_walkableRadius(c[7]); params.set_walkableClimb(c[8]);
      params.set_maxSimplificationError(c[9]);
      params.set_maxTiles(c[12]); params.set_maxObstacles(c[13]);
      wildacreNav.allocator = new R.RecastLinearAllocator(4 << 20);
      wildacreNav.cache = new R.TileCache();
      var ok = wildacreNav.cache.init(params, wildacreNav.allocator, wildacreNav.compressor, wildacreNav.process);
      R.destroy(params);
      return ok;
    },

    // Runs the cache's queued work until every obstacle is cut; false when it would not settle.
    settle: function () {
      for (var guard = 0; guard < 100000; ++guard) {
        var result = wildacreNav.cache.update(wildacreNav.mesh);
        if (result.get_upToDate()) return true;
      }
      return false;
    },

    placeObstacle: function (entry) {
      var R = wildacreNav.lib, p = entry.box;
      var center = new R.Vec3(p[0], p[1], p[2]), half = new R.Vec3(p[3], p[4], p[5]);
      var added = wildacreNav.cache.addBoxObstacle(center, half, p[6]);
      if (added.get_status() & 0x10 /* the request queue is full */) {
        wildacreNav.settle();
        added = wildacreNav.cache.addBoxObstacle(center, half, p[6]);
      }
      R.destroy(center); R.destroy(half);
      entry.ref = wildacreNav.failed(added.get_status()) ? null : added.get_ref();
    },

    removeObstacle: function (entry) {
      if (entry.ref === null) return;
      var status = wildacreNav.cache.removeObstacle(entry.ref);
      if (status & 0x10) {
        wildacreNav.settle();
        wildacreNav.cache.removeObstacle(entry.ref);
      }
      entry.ref = null;
    },

    vec: function (ptr) { return [HEAPF32[ptr >> 2], HEAPF32[(ptr >> 2) + 1], HEAPF32[(ptr >> 2) + 2]]; },
  },

  wildacre_nav_clear__deps: ['$wildacreNav'],
  wildacre_nav_clear: function () {
    var R = wildacreNav.lib;
    if (!R) return;
    ['crowd', 'query', 'cache', 'mesh', 'allocator'].forEach(function (name) {
      if (wildacreNav[name]) R.destroy(wildacreNav[name]);
      wildacreNav[name] = null;
    });
    wildacreNav.layers = null;
    wildacreNav.obstacles = null;
  },

  // config: origin (3), cell size, cell height, tile width, agent height, radius, climb, edge error,
  // mesh tiles, polygons per tile, cache tiles, obstacles, tile size in voxels.
  wildacre_nav_build__deps: ['$wildacreNav', 'wildacre_nav_clear'],
  wildacre_nav_build: function (config, count, meta, bounds, cells) {
    var R = wildacreNav.library();
    _wildacre_nav_clear();
    var c = Array.prototype.slice.call(HEAPF32.subarray(config >> 2, (config >> 2) + 15));
    wildacreNav.config = c;
    var params = new R.dtNavMeshParams();
    for (var i = 0; i < 3; ++i) params.set_orig(i, c[i]);
    params.set_tileWidth(c[5]); params.set_tileHeight(c[5]);
    params.set_maxTiles(c[10]); params.set_maxPolys(c[11]);
    wildacreNav.mesh = new R.NavMesh();
    var ok = wildacreNav.mesh.initTiled(params);
    R.destroy(params);
    if (!ok || !wildacreNav.makeCache()) return 1;
    wildacreNav.layers = new Map();
    wildacreNav.obstacles = new Map();
    var layers = wildacreNav.readLayers(count, meta, bounds, cells);
    for (var k = 0; k < layers.length; ++k) {
      var layer = layers[k];
      wildacreNav.layers.set(layer.meta[0] + ',' + layer.meta[1], layer);
      if (wildacreNav.failed(wildacreNav.addLayer(layer))) return 2;
    }
    for (var k = 0; k < layers.length; ++k) wildacreNav.cache.buildNavMeshTilesAt(layers[k].meta[0], layers[k].meta[1], wildacreNav.mesh);
    wildacreNav.query = new R.NavMeshQuery();
    if (wildacreNav.failed(wildacreNav.query.init(wildacreNav.mesh, 4096))) return 3;
    return 0;
  },

  // The tiles at `dirty` (x, y pairs) take the layers given (none for a tile left without ground). The
  // cache cannot drop single tiles, so a fresh one takes every layer and every obstacle again; only the
  // dirty tiles' polygons are made anew, the rest stand as they are.
  wildacre_nav_replace__deps: ['$wildacreNav'],
  wildacre_nav_replace: function (count, meta, bounds, cells, dirtyCount, dirty) {
    var R = wildacreNav.lib, mesh = wildacreNav.mesh;
    var coords = [];
    for (var i = 0; i < dirtyCount; ++i) coords.push([HEAP32[(dirty >> 2) + 2 * i], HEAP32[(dirty >> 2) + 2 * i + 1]]);
    coords.forEach(function (t) { wildacreNav.layers.delete(t[0] + ',' + t[1]); });
    wildacreNav.readLayers(count, meta, bounds, cells).forEach(function (layer) {
      wildacreNav.layers.set(layer.meta[0] + ',' + layer.meta[1], layer);
    });
    if (!wildacreNav.makeCache()) return 1;
    var status = 0;
    wildacreNav.layers.forEach(function (layer) {
      if (wildacreNav.failed(wildacreNav.addLayer(layer))) status = 2;
    });
    coords.forEach(function (t) {
      var found = mesh.getTilesAt(t[0], t[1], 8);
      var refs = [];
      for (var k = 0; k < found.get_tileCount(); ++k) refs.push(mesh.getTileRef(found.get_tiles(k)));
      refs.forEach(function (ref) { mesh.removeTile(ref); });
      wildacreNav.cache.buildNavMeshTilesAt(t[0], t[1], mesh);
    });
    wildacreNav.obstacles.forEach(function (entry) { wildacreNav.placeObstacle(entry); });
    if (!wildacreNav.settle()) status = status || 3;
    return status;
  },

  // changes: per change 9 floats: 1 to add or 2 to remove, the handle, centre (3), half size (3), turn.
  wildacre_nav_obstacles__deps: ['$wildacreNav'],
  wildacre_nav_obstacles: function (count, changes) {
    var base = changes >> 2;
    for (var i = 0; i < count; ++i) {
      var at = base + i * 9, handle = HEAPF32[at + 1];
      if (HEAPF32[at] === 1) {
        var entry = { box: Array.prototype.slice.call(HEAPF32.subarray(at + 2, at + 9)), ref: null };
        wildacreNav.obstacles.set(handle, entry);
        wildacreNav.placeObstacle(entry);
      } else {
        var gone = wildacreNav.obstacles.get(handle);
        if (gone) {
          wildacreNav.removeObstacle(gone);
          wildacreNav.obstacles.delete(handle);
        }
      }
    }
    return wildacreNav.settle() ? 0 : 1;
  },

  // query: point (3), half extents (3); found: the nearest point. Answers the polygon (0: none).
  wildacre_nav_nearest__deps: ['$wildacreNav'],
  wildacre_nav_nearest: function (query, found) {
    var R = wildacreNav.lib;
    var ref = new R.UnsignedIntRef(), point = new R.Vec3(), over = new R.BoolRef();
    wildacreNav.query.findNearestPoly(wildacreNav.vec(query), wildacreNav.vec(query + 12), wildacreNav.filter, ref, point, over);
    var poly = ref.get_value();
    HEAPF32[found >> 2] = point.get_x(); HEAPF32[(found >> 2) + 1] = point.get_y(); HEAPF32[(found >> 2) + 2] = point.get_z();
    R.destroy(ref); R.destroy(point); R.destroy(over);
    return poly;
  },

  // query: from (3), to (3), the search half extents at each end (3 + 3). out: the result (0 complete,
  // 1 partial, 2 none), whether the search ran out of room, the corner count, then the corners.
  wildacre_nav_path__deps: ['$wildacreNav'],
  wildacre_nav_path: function (query, maxCorners, out) {
    var R = wildacreNav.lib, q = wildacreNav.query, f = wildacreNav.filter, o = out >> 2;
    HEAPF32[o] = 2; HEAPF32[o + 1] = 0; HEAPF32[o + 2] = 0;
    var startRef = new R.UnsignedIntRef(), endRef = new R.UnsignedIntRef();
    var startAt = new R.Vec3(), endAt = new R.Vec3(), over = new R.BoolRef();
    q.findNearestPoly(wildacreNav.vec(query), wildacreNav.vec(query + 24), f, startRef, startAt, over);
    q.findNearestPoly(wildacreNav.vec(query + 12), wildacreNav.vec(query + 36), f, endRef, endAt, over);
    var start = startRef.get_value(), end = endRef.get_value();
    var cleanup = [startRef, endRef, startAt, endAt, over];
    if (start !== 0 && end !== 0) {
      var path = new R.UnsignedIntArray();
      cleanup.push(path);
      var from = [startAt.get_x(), startAt.get_y(), startAt.get_z()];
      var goal = [endAt.get_x(), endAt.get_y(), endAt.get_z()];
      var status = q.findPath(start, end, from, goal, f, path, maxCorners);
      var count = path.get_size();
      if (!wildacreNav.failed(status) && count > 0) {
        var last = path.get(count - 1);
        if (last !== end) {
          var closest = new R.Vec3();
          q.closestPointOnPoly(last, goal, closest, over);
          goal = [closest.get_x(), closest.get_y(), closest.get_z()];
          R.destroy(closest);
        }
        var points = new R.FloatArray(), flags = new R.UnsignedCharArray(), refs = new R.UnsignedIntArray();
        var pointCount = new R.IntRef();
        q.findStraightPath(from, goal, path, points, flags, refs, pointCount, maxCorners, 0);
        var n = pointCount.get_value(), p = points.getDataPointer() >> 2;
        for (var i = 0; i < n * 3; ++i) HEAPF32[o + 3 + i] = R.HEAPF32[p + i];
        HEAPF32[o + 2] = n;
        // The detail bits: 0x10 buffer too small, 0x20 out of nodes, 0x40 partial result.
        HEAPF32[o] = last !== end || (status & 0x40) ? 1 : 0;
        HEAPF32[o + 1] = status & 0x30 ? 1 : 0;
        cleanup.push(points, flags, refs, pointCount);
      }
    }
    cleanup.forEach(function (x) { if (x.free) x.free(); R.destroy(x); });
  },

  // 0: tiles holding polygons, 1: polygons, 2: the ground area they cover seen from above.
  wildacre_nav_counts__deps: ['$wildacreNav'],
  wildacre_nav_counts: function (which) {
    var mesh = wildacreNav.mesh, tiles = 0, polys = 0, area = 0;
    for (var i = 0; i < mesh.getMaxTiles(); ++i) {
      var tile = mesh.getTile(i), header = tile.get_header();
      if (!header || wildacreNav.lib.getPointer(header) === 0) continue;
      var n = header.get_polyCount();
      polys += n;
      if (n > 0) tiles += 1;
      if (which !== 2) continue;
      for (var p = 0; p < n; ++p) {
        var poly = tile.get_polys(p);
        if (poly.getType() !== 0) continue;
        var twice = 0, count = poly.get_vertCount();
        for (var v = 0; v < count; ++v) {
          var a = poly.get_verts(v) * 3, b = poly.get_verts((v + 1) % count) * 3;
          twice += tile.get_verts(a) * tile.get_verts(b + 2) - tile.get_verts(b) * tile.get_verts(a + 2);
        }
        area += Math.abs(twice) * 0.5;
      }
    }
    return which === 0 ? tiles : which === 1 ? polys : area;
  },
  // The crowd: `capacity` agents up to `maxRadius`, on the mesh as it is now, cheap avoidance.
  wildacre_nav_crowd_reset__deps: ['$wildacreNav'],
  wildacre_nav_crowd_reset: function (capacity, maxRadius) {
    var R = wildacreNav.lib;
    if (wildacreNav.crowd) R.destroy(wildacreNav.crowd);
    wildacreNav.crowd = null;
    if (capacity <= 0 || !wildacreNav.mesh) return 0;
    var crowd = new R.dtCrowd();
    if (!crowd.init(capacity, maxRadius, wildacreNav.mesh.getNavMesh())) { R.destroy(crowd); return 0; }
    var avoidance = crowd.getObstacleAvoidanceParams(0);
    avoidance.set_adaptiveDivs(5); avoidance.set_adaptiveRings(2); avoidance.set_adaptiveDepth(1);
    crowd.setObstacleAvoidanceParams(0, avoidance);
    var filter = crowd.getEditableFilter(0);
    filter.setIncludeFlags(wildacreNav.walkFlag);
    filter.setExcludeFlags(0);
    wildacreNav.crowd = crowd;
    return 1;
  },

  $wildacreNavParams: function (R, p) {
    var params = new R.dtCrowdAgentParams();
    params.set_radius(p[0]); params.set_height(p[1]); params.set_maxAcceleration(p[2]); params.set_maxSpeed(p[3]);
    params.set_collisionQueryRange(p[4]); params.set_pathOptimizationRange(p[5]);
    params.set_separationWeight(0); params.set_updateFlags(p[6]);
    params.set_obstacleAvoidanceType(0); params.set_queryFilterType(0);
    return params;
  },

  // agent: position (3), then radius, height, acceleration, speed, collision range, optimisation range,
  // update flags. Answers the crowd's index, or -1 when the crowd is full.
  wildacre_nav_crowd_add__deps: ['$wildacreNav', '$wildacreNavParams'],
  wildacre_nav_crowd_add: function (agent) {
    var R = wildacreNav.lib, a = agent >> 2;
    var params = wildacreNavParams(R, Array.prototype.slice.call(HEAPF32.subarray(a + 3, a + 10)));
    var index = wildacreNav.crowd.addAgent(wildacreNav.vec(agent), params);
    R.destroy(params);
    return index;
  },

  wildacre_nav_crowd_remove__deps: ['$wildacreNav'],
  wildacre_nav_crowd_remove: function (index) {
    if (wildacreNav.crowd) wildacreNav.crowd.removeAgent(index);
  },

  // One update of the whole crowd. input, 12 floats an agent: index, what to do (1 new parameters,
  // 2 stand still at once, 4 take the velocity as its own), velocity (3), then the parameters as
  // wildacre_nav_crowd_add takes them. output, 8 floats an agent: position (3), velocity (3), state,
  // neighbours.
  wildacre_nav_crowd_step__deps: ['$wildacreNav', '$wildacreNavParams'],
  wildacre_nav_crowd_step: function (seconds, count, input, output) {
    var R = wildacreNav.lib, crowd = wildacreNav.crowd, i, k;
    if (!crowd) return;
    var velocity = [0, 0, 0];
    for (i = 0; i < count; ++i) {
      var at = (input >> 2) + i * 12, index = HEAPF32[at], what = HEAPF32[at + 1];
      velocity[0] = HEAPF32[at + 2]; velocity[1] = HEAPF32[at + 3]; velocity[2] = HEAPF32[at + 4];
      if (what & 1) {
        var params = wildacreNavParams(R, Array.prototype.slice.call(HEAPF32.subarray(at + 5, at + 12)));
        crowd.updateAgentParameters(index, params);
        R.destroy(params);
      }
      if (what & 6) {
        var agent = crowd.getEditableAgent(index);
        for (k = 0; k < 3; ++k) {
          agent.set_vel(k, what & 4 ? velocity[k] : 0);
          if (what & 2) { agent.set_nvel(k, 0); agent.set_dvel(k, 0); }
        }
      }
      crowd.requestMoveVelocity(index, velocity);
    }
    crowd.update(seconds, wildacreNav.debug);
    for (i = 0; i < count; ++i) {
      var from = (input >> 2) + i * 12, to = (output >> 2) + i * 8;
      var moved = crowd.getAgent(HEAPF32[from]);
      for (k = 0; k < 3; ++k) { HEAPF32[to + k] = moved.get_npos(k); HEAPF32[to + 3 + k] = moved.get_vel(k); }
      HEAPF32[to + 6] = moved.get_state();
      HEAPF32[to + 7] = moved.get_nneis();
    }
  },
});
