// Validates glTF files with the Khronos glTF-Validator and prints, per file,
// one line: "<file> errors=N warnings=N infos=N hints=N", followed by every
// message of severity error or warning. Exit status 0 only when no file has
// an error or a warning.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import validator from 'gltf-validator';

const severityNames = ['error', 'warning', 'info', 'hint'];
let failed = false;
for (const file of process.argv.slice(2)) {
  const bytes = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      readFile(path.join(path.dirname(file), decodeURIComponent(uri))).then((b) => new Uint8Array(b)),
  });
  const i = report.issues;
  console.log(`${file} errors=${i.numErrors} warnings=${i.numWarnings} infos=${i.numInfos} hints=${i.numHints}`);
  for (const message of i.messages) {
    if (message.severity <= 1 || process.env.ZELTO_ALL_ISSUES)
      console.log(`  ${severityNames[message.severity]} ${message.code} ${message.pointer ?? ''}: ${message.message}`);
  }
  if (i.numErrors > 0 || i.numWarnings > 0) failed = true;
}
process.exit(failed ? 1 : 0);
