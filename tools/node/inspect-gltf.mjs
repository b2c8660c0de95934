// Reads a glTF file with three.js's GLTFLoader, as a web page would, and
// prints what the scene holds, one "key value..." line each:
//   atoms N / bonds N   objects named Atom... and Bond..., an instanced mesh
//                       counting once per instance
//   atom-colours K      distinct sRGB base colours of the atom objects
//   lights N / cameras N
//   fit DET ORTH RMS N  with --pdb FILE: the least-squares linear map from
//                       the file's atom coordinates (ATOM and HETATM records
//                       of the first model, centred) onto the atom centres
//                       (centred), matched by the number in "Atom<k>": its
//                       determinant, its largest departure from orthogonal
//                       (|AᵀA - I|), the residual's RMS in scene units
// With --centres OUT the atom centres are written to OUT, one "x y z" line
// each, for comparing two layouts of one scene. With --extras OUT each atom
// object's extras (three.js's userData, but for the name the loader adds) are written to OUT, one line each:
// key=value pairs in the order of their keys, joined by "|". With
// --atom-colours OUT each atom object's serial number (from its extras) and
// the sRGB colour of its material are written to OUT, "serial rrggbb" a line.
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

const args = process.argv.slice(2);
const file = args[0];
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};

// The loader reports progress with the browser's ProgressEvent.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};

// A .gltf's .bin is handed to the loader inline, as node cannot fetch files.
async function loadBytes(name) {
  const bytes = await readFile(name);
  if (!name.toLowerCase().endsWith('.gltf')) return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  const json = JSON.parse(bytes.toString('utf8'));
  for (const buffer of json.buffers ?? []) {
    if (!buffer.uri) continue;
    const data = await readFile(path.join(path.dirname(name), decodeURIComponent(buffer.uri)));
    buffer.uri = 'data:application/octet-stream;base64,' + data.toString('base64');
  }
  return JSON.stringify(json);
}

const gltf = await new Promise(async (resolve, reject) => {
  new GLTFLoader().parse(await loadBytes(file), '', resolve, reject);
});
const scene = gltf.scene;
scene.updateMatrixWorld(true);

const atoms = new Map(); // number -> centre (node layout)
const extras = [];
const atomColours = [];
const centres = [];
const colours = new Set();
let atomObjects = 0, bondObjects = 0, lights = 0;
const matrix = new THREE.Matrix4();
const position = new THREE.Vector3();
scene.traverse((object) => {
  if (object.isLight) ++lights;
  if (!object.isMesh) return;
  const name = object.name;
  const isAtom = name.startsWith('Atom'), isBond = name.startsWith('Bond');
  if (!isAtom && !isBond) return;
  const count = object.isInstancedMesh ? object.count : 1;
  if (isBond) { bondObjects += count; return; }
  atomObjects += count;
  colours.add(object.material.color.getHexString());
  // The loader adds the node's own name to userData; the rest are its extras.
  const keys = Object.keys(object.userData).filter((k) => k !== 'name').sort();
  if (keys.length) extras.push(keys.map((k) => `${k}=${object.userData[k]}`).join('|'));
  if (object.userData.serial !== undefined)
    atomColours.push(`${object.userData.serial} ${object.material.color.getHexString()}`);
  for (let i = 0; i < count; ++i) {
    if (object.isInstancedMesh) {
      object.getMatrixAt(i, matrix);
      matrix.premultiply(object.matrixWorld);
      position.setFromMatrixPosition(matrix);
    } else {
      object.getWorldPosition(position);
      const number = /^Atom(\d+)/.exec(name);
      if (number) atoms.set(Number(number[1]), position.toArray());
    }
    centres.push(position.toArray());
  }
});
let cameras = 0;
scene.traverse((object) => { if (object.isCamera) ++cameras; });
console.log(`atoms ${atomObjects}`);
console.log(`bonds ${bondObjects}`);
console.log(`atom-colours ${colours.size}`);
console.log(`lights ${lights}`);
console.log(`cameras ${cameras}`);

const centresFile = option('--centres');
if (centresFile) {
  const lines = centres.map((c) => c.map((v) => v.toFixed(6)).join(' '));
  await writeFile(centresFile, lines.join('\n') + '\n');
}

const extrasFile = option('--extras');
if (extrasFile) await writeFile(extrasFile, extras.map((line) => line + '\n').join(''));
const atomColoursFile = option('--atom-colours');
if (atomColoursFile) await writeFile(atomColoursFile, atomColours.map((line) => line + '\n').join(''));

function pdbCoordinates(text) {
  const out = [];
  for (const line of text.split(/\r?\n/)) {
    if (line.startsWith('ENDMDL')) break;
    if (line.startsWith('ATOM') || line.startsWith('HETATM'))
      out.push([30, 38, 46].map((at) => Number(line.slice(at, at + 8))));
  }
  return out;
}

function centred(points) {
  const mean = [0, 1, 2].map((k) => points.reduce((s, p) => s + p[k], 0) / points.length);
  return points.map((p) => p.map((v, k) => v - mean[k]));
}

function inverse3(m) {
  const [a, b, c] = m[0], [d, e, f] = m[1], [g, h, i] = m[2];
  const A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const det = a * A + b * B + c * C;
  return [
    [A / det, -(b * i - c * h) / det, (b * f - c * e) / det],
    [B / det, (a * i - c * g) / det, -(a * f - c * d) / det],
    [C / det, -(a * h - b * g) / det, (a * e - b * d) / det],
  ];
}

const pdb = option('--pdb');
if (pdb) {
  const file = pdbCoordinates(await readFile(pdb, 'utf8'));
  const pairs = [];
  for (let k = 1; k <= file.length; ++k) if (atoms.has(k)) pairs.push([file[k - 1], atoms.get(k)]);
  const p = centred(pairs.map((x) => x[0])), q = centred(pairs.map((x) => x[1]));
  // A = (Σ q pᵀ)(Σ p pᵀ)⁻¹
  const qp = [0, 1, 2].map((r) => [0, 1, 2].map((c) => p.reduce((s, _, n) => s + q[n][r] * p[n][c], 0)));
  const pp = [0, 1, 2].map((r) => [0, 1, 2].map((c) => p.reduce((s, _, n) => s + p[n][r] * p[n][c], 0)));
  const inv = inverse3(pp);
  const A = [0, 1, 2].map((r) => [0, 1, 2].map((c) => [0, 1, 2].reduce((s, k) => s + qp[r][k] * inv[k][c], 0)));
  const det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  let orth = 0;
  for (let r = 0; r < 3; ++r)
    for (let c = 0; c < 3; ++c) {
      const dot = [0, 1, 2].reduce((s, k) => s + A[k][r] * A[k][c], 0);
      orth = Math.max(orth, Math.abs(dot - (r === c ? 1 : 0)));
    }
  let squares = 0;
  for (let n = 0; n < p.length; ++n)
    for (let r = 0; r < 3; ++r) {
      const mapped = [0, 1, 2].reduce((s, k) => s + A[r][k] * p[n][k], 0);
      squares += (mapped - q[n][r]) ** 2;
    }
  console.log(`fit ${det} ${orth} ${Math.sqrt(squares / Math.max(1, p.length))} ${pairs.length} ${file.length}`);
}
