-- Two records of every kind in version 1 of pack 1: the first with every
-- field set (a whole float, a negative sort order, an integer beyond a
-- double's precision, a text with quotes, a backslash, control characters
-- and non-ASCII), the second with every optional NULL.
INSERT INTO users (id, username, role, password_hash) VALUES (50, 'rahim', 'Designer', 'x');
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'PJ-01', 'Panjabi');
INSERT INTO size_charts (id, name, sizes_json, poms_json) VALUES (1, 'Men', '["S","M"]', '[]');
INSERT INTO jobs (id, kind, core) VALUES (1, 'design', 'LMR·D1');
INSERT INTO vendors (id, name) VALUES (1, 'Dhaka Mills');
INSERT INTO assets (id, kind, job_id, path, original_name, mime, bytes, sha256)
  VALUES (1, 'design_render', 1, 'generations/a.png', 'ছবি "1".png', 'image/png', 2048, 'ab12');
INSERT INTO assets (id, kind, path) VALUES (2, 'reference', 'board/b.jpg');
INSERT INTO tech_packs (id, style_id, chart_id, source, status, size_set_json, pack_json, locked,
    updated_at, current_version_id, draft_version_no, base_size, measurement_unit,
    measurement_condition, compliance_mode, created_at, design_job_id)
  VALUES (1, 1, 1, 'human', 'Issued for Proto', '["S","M","L"]',
    '{"z":1,"a":{"y":2.50,"b":[true,null]}}', 2, '2027-01-02 10:00:00', NULL, 3, 'M', 'cm',
    'after wash', 'export', '2027-01-01 09:00:00', 1);
INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status,
    source, chart_id, chart_version, chart_name, base_size, size_set_json, snapshot_json,
    snapshot_hash, change_summary, created_by_user_id, created_at, issued_at, locked_at,
    superseded_by_version_id, pdf_asset_id)
  VALUES (1, 1, 1, 'v1', 'Draft', 'human', NULL, NULL, NULL, NULL, '[]', '{}', '',
    'Working draft', NULL, '2027-01-01 09:00:00', NULL, NULL, NULL, NULL);
INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status,
    source, chart_id, chart_version, chart_name, base_size, size_set_json, snapshot_json,
    snapshot_hash, change_summary, created_by_user_id, created_at, issued_at, locked_at,
    superseded_by_version_id, pdf_asset_id)
  VALUES (2, 1, 2, 'v2', 'Issued for Proto', 'human', 1, 4, 'Men "classic"', 'M',
    '["S","M","L"]', '{}', 'ff00', 'First issue — ready', 50, '2027-01-03 09:00:00',
    '2027-01-04 09:00:00', '2027-01-03 12:00:00', 1, 1);

INSERT INTO tech_pack_colourways VALUES (1, 1, -1, 'Indigo "Night" — নীল', 'Pantone TCX',
  '19-3920', '#1F2A44', 1, 'SW\1', 'approved', 'submitted', 'rejected', 'tab	here',
  2, 'ΔE ≤ 1.0');
INSERT INTO tech_pack_colourways (id, version_id, sort_order, name) VALUES (2, 1, 0, '');

INSERT INTO tech_pack_poms VALUES (1, 1, 'A', 'Chest ½', 'from 1" below armhole', 'in', 'M',
  0.5, 'in', 1.0, 'linear', 1, 'after wash', 'front', 0.25, 0.5, 160, 0.5, 'right', -2, 1,
  'body');
INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) VALUES
  (1, 'XL', 24, NULL), (1, 'M', 22.5, '22 ½'), (1, 'S', 21, NULL);
INSERT INTO tech_pack_poms (id, version_id, code, name, graded) VALUES (2, 1, 'B', 'Length', 0);

INSERT INTO tech_pack_bom_lines VALUES (1, 1, 'F-01', 'main fabric', 'Cotton poplin',
  'weave' || char(10) || 'dense', '100% cotton', 120, 'Indigo', 1, 'Mills Ltd', 1, 'body', 0.75,
  'yd', 3, 250, 'BDT', 'SW-1', 'approved', -1, 'per_colourway', 'plain', 'enzyme wash', 5, 3.5,
  'ML-7', '58 in');
INSERT INTO tech_pack_bom_lines (id, version_id, line_code, group_name, component, unit_cost_minor)
  VALUES (2, 1, 'T-01', 'thread', 'Thread', 9007199254740993);

INSERT INTO tech_pack_construction_ops VALUES (1, 1, 10, 'Join shoulders', '401 chain', 12,
  0.375, 'in', 2, 'SNLS', 'back tack ' || char(1), 2, 5, '400', 1, '½ in');
INSERT INTO tech_pack_construction_ops (id, version_id, op_no, operation) VALUES (2, 1, 20, 'Hem');

INSERT INTO tech_pack_callouts VALUES (1, 1, 'D-01', 1, 'front', 'Placket', 1, 0.25, 40, 1,
  'see "detail"');
INSERT INTO tech_pack_callouts (id, version_id, callout_code, view, feature)
  VALUES (2, 1, 'D-02', 'back', 'Yoke');
INSERT INTO tech_pack_callout_bom_lines VALUES (1, 2), (1, 1);

INSERT INTO tech_pack_artwork_placements VALUES (1, 1, 'machine embroidery', 'Paisley', 2, 3,
  2.5, 'in', '2 in below HPS', 'HPS', 2, 0.25, 5, 0, 'wash 40 °C', 12000, 'tear-away', 3,
  'Gold / Ivory');
INSERT INTO tech_pack_artwork_placements (id, version_id, technique) VALUES (2, 1, 'none');

INSERT INTO tech_pack_qc_checkpoints VALUES (1, 1, 'final AQL', 'Shade ± 1', 3, -5);
INSERT INTO tech_pack_qc_checkpoints (id, version_id, stage, checkpoint)
  VALUES (2, 1, 'incoming', '');

INSERT INTO tech_pack_lab_tests VALUES (1, 1, 'Colour fastness', 'ISO 105-C06', '≥ 4',
  'body fabric', 1, 'pass', '4-5');
INSERT INTO tech_pack_lab_tests (id, version_id, test_name, requirement)
  VALUES (2, 1, 'pH', '4.0–7.5');

INSERT INTO tech_pack_approvals VALUES (1, 1, 'PP Approved', 'approved', 50, 'CEO',
  'Rahim "R" Uddin', 'ok — go', '2027-02-01 08:00:00');
INSERT INTO tech_pack_approvals (id, version_id, stage, decision, actor_role, created_at)
  VALUES (2, 1, 'Draft', 'rejected', 'Project Manager', '2027-01-01 00:00:00');

INSERT INTO tech_pack_sample_schedule VALUES (1, 1, 'Proto', '2027-03-01', '2027-03-05',
  'done', 'late — fabric', -1, 'two pieces', 'Karim');
INSERT INTO tech_pack_sample_schedule (id, version_id, milestone) VALUES (2, 1, 'Ex-factory');

INSERT INTO tech_pack_assets VALUES (1, 1, 1, 'cover_render', -1, 'Front “hero”');
INSERT INTO tech_pack_assets (id, version_id, asset_id, role) VALUES (2, 1, 2, 'reference');

INSERT INTO tech_pack_version_details VALUES (1, 'Festive', 'Regular', '["Mandarin collar","ভি"]',
  'C-12', 'Wash cold "gentle"', 'ঠান্ডা পানিতে', '["30","iron-low"]', 3, 'after wash', 'flat',
  '30 x 25 cm', 'LDPE 50 µm', 'left seam', 24, '5-ply', 0.25, 8, 'kg',
  '{ "S" : 1.50, "M": 2, "L": [1, "x"] }', 'II', 0, 2.5, 4, 8, 'export', 'reject > 2%', 7,
  'SS27', 'Men', 'Bangladesh', '100% cotton', 'woven', 'satin', 'kraft', 'PO / style',
  'EAN-13', 'ISO 2859-1', 'II', 'single', 'Handle with care' || char(10) || 'thanks');
INSERT INTO tech_pack_version_details (version_id) VALUES (2);
