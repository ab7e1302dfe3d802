'use strict';
// A zip archive of stored (uncompressed) entries, each with its CRC-32, for the download of a
// run's output folder. The patch archive inside is already compressed, and the logs are small,
// so deflating would gain little. Entry times are fixed (1980-01-01 00:00) so that the same
// files always give the same bytes. Names are UTF-8 (general purpose flag bit 11).

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// entries: [{name: "seed_1/hash.txt", data: Uint8Array}, ...] in the order they are to appear.
// Returns a Blob of type application/zip. Throws when the archive would need the 64-bit
// extensions (an entry or the whole archive of 4 GiB or more, 65,535 entries or more).
function makeZip(entries) {
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  const limit = 0xffffffff;
  if (entries.length >= 0xffff) throw new Error('too many files for a zip archive');
  for (const entry of entries) {
    const name = encoder.encode(entry.name);
    const data = entry.data;
    if (data.length >= limit || offset + 30 + name.length + data.length >= limit) {
      throw new Error('the output is too large for a zip archive');
    }
    const crc = crc32(data);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);   // local file header
    local.setUint16(4, 20, true);           // version needed: 2.0
    local.setUint16(6, 0x0800, true);       // UTF-8 names
    local.setUint16(8, 0, true);            // stored
    local.setUint16(10, 0, true);           // time 00:00
    local.setUint16(12, 0x0021, true);      // date 1980-01-01
    local.setUint32(14, crc, true);
    local.setUint32(18, data.length, true); // compressed size
    local.setUint32(22, data.length, true); // size
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true);           // extra field length
    parts.push(local.buffer, name, data);

    const record = new DataView(new ArrayBuffer(46));
    record.setUint32(0, 0x02014b50, true);  // central directory header
    record.setUint16(4, 0x0314, true);      // made by: Unix, 2.0
    record.setUint16(6, 20, true);
    record.setUint16(8, 0x0800, true);
    record.setUint16(10, 0, true);
    record.setUint16(12, 0, true);
    record.setUint16(14, 0x0021, true);
    record.setUint32(16, crc, true);
    record.setUint32(20, data.length, true);
    record.setUint32(24, data.length, true);
    record.setUint16(28, name.length, true);
    record.setUint16(30, 0, true);          // extra field length
    record.setUint16(32, 0, true);          // comment length
    record.setUint16(34, 0, true);          // disk number
    record.setUint16(36, 0, true);          // internal attributes
    record.setUint32(38, (0o100644 << 16) >>> 0, true);  // a regular file, rw-r--r--
    record.setUint32(42, offset, true);
    central.push(record.buffer, name);
    offset += 30 + name.length + data.length;
  }
  const centralSize = central.reduce((n, part) => n + part.byteLength, 0);
  if (offset + centralSize >= limit) throw new Error('the output is too large for a zip archive');
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);       // end of central directory
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end.buffer], {type: 'application/zip'});
}
